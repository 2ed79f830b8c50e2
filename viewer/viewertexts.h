#pragma once
// What the main window says and shows in words, in one place. The texts marked for translation
// keep the window's class as their context, so the translation file still finds them.

#include "editing/editmessages.h"

#include <QCoreApplication>
#include <QDir>
#include <QString>

namespace viewertexts {

// Window, boxes and dialogs.
inline QString windowCaption() { return QStringLiteral("VARNEL WIL EDITOR - NEW KOREAN TYPE"); }
inline QString messageCaption() { return editmsg::messageCaption(); }
inline QString errorCaption() { return editmsg::errorCaption(); }
inline QString jumpCaption() { return QStringLiteral("跳转"); }
inline QString jumpPrompt() { return QStringLiteral("请输入图片索引号    "); }
inline QString placementXCaption() { return QStringLiteral("更改图片横坐标"); }
inline QString placementXPrompt() { return QStringLiteral("请输入图片横坐标    "); }
inline QString placementYCaption() { return QStringLiteral("更改图片纵坐标"); }
inline QString placementYPrompt() { return QStringLiteral("请输入图片纵坐标    "); }
inline QString openCaption() { return QCoreApplication::translate("TFormMain", "打开数据文件"); }
inline QString libraryFilter() { return QCoreApplication::translate("TFormMain", "数据文件 (*.wil)"); }
inline QString allFilesFilter() { return QCoreApplication::translate("TFormMain", "所有文件 (*)"); }
inline QString saveCaption() { return QCoreApplication::translate("TFormMain", "保存图片"); }
inline QString bitmapFilter() { return QStringLiteral("Bitmaps (*.bmp)"); }
inline QString loadCaption() { return QCoreApplication::translate("TFormMain", "载入图片"); }

// Messages.
inline QString openNotice() { return QStringLiteral("Only new type korean library format can be opened."); }
inline QString brokenLibrary() { return QStringLiteral("WIl文件已经被破坏或不是wil文件！"); }
inline QString badNumber() { return editmsg::badFormat(); }
inline QString saveDone() { return QStringLiteral("导出图片成功！"); }
inline QString loadDone() { return QStringLiteral("导入图片成功！"); }
inline QString loadFailed() { return QStringLiteral("导入图片失败！"); }
inline QString outOfMemory() { return QCoreApplication::translate("TFormMain", "内存不足"); }
inline QString unexpectedError() { return QCoreApplication::translate("TFormMain", "意外的错误"); }
inline QString ownLibraryFile() { return QCoreApplication::translate("TFormMain", "这是当前打开的数据文件本身"); }
inline QString undecodableImage(int n) { return QCoreApplication::translate("TFormMain", "图片 %1 无法解码").arg(n); }

// The left panel.
inline QString fileLabel() { return QStringLiteral("File:"); }
inline QString fileFieldHint() { return QCoreApplication::translate("TFormMain", "用“...”按钮打开数据文件"); }
inline QString infoGroup() { return QCoreApplication::translate("TFormMain", "图片信息"); }
inline QString typeLabel() { return QStringLiteral("Type:"); }
inline QString sizeLabel() { return QStringLiteral("Size:"); }
inline QString positionLabel() { return QStringLiteral("Pos:"); }
inline QString readOnly(const QString &reason) { return QStringLiteral("只读：%1").arg(reason); }
// What the panel shows for a size or placement that cannot be read.
inline QString unknownValue() { return QStringLiteral("—"); }
inline QString viewGroup() { return QCoreApplication::translate("TFormMain", "显示"); }
inline QString fitOption() { return QCoreApplication::translate("TFormMain", "适应窗口"); }
inline QString transparentOption() { return QCoreApplication::translate("TFormMain", "显示透明色"); }
inline QString skipTinyOption() { return QCoreApplication::translate("TFormMain", "跳过极小的图片"); }
inline QString pixelOption() { return QCoreApplication::translate("TFormMain", "显示鼠标处的像素"); }
inline QString anchorOption() { return QCoreApplication::translate("TFormMain", "显示坐标原点"); }
inline QString alignOption() { return QCoreApplication::translate("TFormMain", "按坐标原点对齐"); }
inline QString onionOption() { return QCoreApplication::translate("TFormMain", "淡显上一帧"); }
inline QString frameRateLabel() { return QCoreApplication::translate("TFormMain", "每秒帧数："); }
inline QString playFromLabel() { return QCoreApplication::translate("TFormMain", "从："); }
inline QString playToLabel() { return QCoreApplication::translate("TFormMain", "到："); }
inline QString loopOption() { return QCoreApplication::translate("TFormMain", "循环"); }

// The view.
inline QString unreadableImage() { return editmsg::unreadablePicture(); }

// An error's reason with the file it concerns in front, unless the reason names it already.
inline QString describeError(const QString &file, const QString &reason)
{
    if (file.isEmpty())
        return reason;
    const QString native = QDir::toNativeSeparators(file);
    if (reason.contains(file) || reason.contains(native))
        return reason;
    return QStringLiteral("%1: %2").arg(native, reason);
}

// The data-format text of the panel for a library's FileType and OffSet; `previous` for a type
// it does not know.
inline QString dataFormat(int fileType, int offset, const QString &previous)
{
    switch (fileType) {
    case 0:
        return QStringLiteral("VREN   数据格式(1)");
    case 1:
        return QStringLiteral("VREN   数据格式(2)");
    case 2:
        return offset == 0 ? QStringLiteral("ZEP   数据格式(1)") : QStringLiteral("ZEP   数据格式(2)");
    default:
        return previous;
    }
}

} // namespace viewertexts
