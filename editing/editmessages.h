#pragma once
// What the editing windows say to the user, and wiltool prints in the same words: every text in
// one place, so that a window and the command line never drift apart and a text shared by
// several windows is written once.

#include <QList>
#include <QString>
#include <QStringList>

// Texts several windows share, the main window among them.
namespace editmsg {
// The captions of the information box and of the error box.
inline QString messageCaption()
{
    return QStringLiteral("消息！");
}
inline QString errorCaption()
{
    return QStringLiteral("错误！");
}
// A picture file that cannot be read, where a preview or the view would show it.
inline QString unreadablePicture()
{
    return QStringLiteral("无法读取此图片");
}
inline QString badNumber()
{
    return QStringLiteral("请输入正确的编号");
}
inline QString badFormat()
{
    return QStringLiteral("请输入正确的格式");
}
inline QString noPictureFolder()
{
    return QStringLiteral("请输入图片所在路径!");
}
// The second line of an import's or a creation's message when PNG pictures were left out
// because the folder holds bitmaps. Empty when there are none.
inline QString ignoredPngNote(int count)
{
    if (count <= 0)
        return {};
    return QStringLiteral("已忽略 %1 个 PNG 图片：文件夹中有 BMP 图片").arg(count);
}
} // namespace editmsg

// The export window.
namespace outpicmsg {
inline QString openLibraryFirst()
{
    return QStringLiteral("请先打开wil文件！");
}
inline QString noExportFolder()
{
    return QStringLiteral("请输入导出的位置！");
}
inline QString exportDone()
{
    return QStringLiteral("批量导出图片成功！");
}
// The second line of a finished export's message when some images could not be decoded: how
// many, and the numbers of the first ten of them. Empty when there are none.
inline QString undecodableNote(const QList<int> &images)
{
    if (images.isEmpty())
        return {};
    constexpr int kListed = 10;
    QStringList numbers;
    for (int n : images.first(qMin(images.size(), kListed)))
        numbers << QString::number(n);
    QString note = QStringLiteral("%1 张图片无法读取，已导出为空文件：%2")
                       .arg(images.size())
                       .arg(numbers.join(QStringLiteral(", ")));
    if (images.size() > kListed)
        note += QStringLiteral(" 及另外 %1 张").arg(images.size() - kListed);
    return note;
}
} // namespace outpicmsg

// The import (batch) window.
namespace addpicmsg {
inline QString tooFewPictures()
{
    return QStringLiteral("图片数目不够！");
}
inline QString importDone()
{
    return QStringLiteral("批量导入成功");
}
inline QString importFailed()
{
    return QStringLiteral("批量导入失败");
}
inline QString labelPictureFolder()
{
    return QStringLiteral("图片所在文件夹：");
}
inline QString labelPlacementFolder()
{
    return QStringLiteral("坐标所在文件夹：");
}
} // namespace addpicmsg

// The delete window.
namespace delmsg {
inline QString done()
{
    return QStringLiteral("删除成功");
}
inline QString failed()
{
    return QStringLiteral("删除失败");
}
} // namespace delmsg

// The create window.
namespace newmsg {
inline QString noFileName()
{
    return QStringLiteral("请输入新建数据文件名!");
}
inline QString done()
{
    return QStringLiteral("建立新文件成功!");
}
inline QString failed()
{
    return QStringLiteral("建立新文件失败!");
}
} // namespace newmsg

// The add-one window.
namespace addonemsg {
inline QString noPicture()
{
    return QStringLiteral("请选择要添加图片文件!");
}
inline QString done()
{
    return QStringLiteral("加入图片成功！");
}
inline QString failed()
{
    return QStringLiteral("加入图片失败！");
}
} // namespace addonemsg
