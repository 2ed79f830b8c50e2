/*
 * Runs a file dialog for picking one existing picture, with a preview column beside Qt's own file
 * list. The constructor builds the name filters and the column. Each time the highlighted entry
 * changes, showPreview loads that file with the same loader the import uses. It then shows the
 * picture in a fixed square with its size beneath, or a line saying the file is empty or
 * unreadable.
 */
#include "editing/picturepicker.h"

#include "editing/editmessages.h"
#include "editing/pictureloader.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QImageReader>
#include <QLabel>
#include <QVBoxLayout>

PicturePicker::PicturePicker(QWidget *parent, const QString &caption) : QFileDialog(parent, caption)
{
    // The preview goes into Qt's own dialog; a native one has no room for it.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setFileMode(QFileDialog::ExistingFile);
    QStringList patterns;
    // The filter lists every format the available image readers report, which are the formats
    // QImageReader in loadPicture can open.
    for (const QByteArray &format : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    setNameFilters({tr("图片 (%1)").arg(patterns.join(u' ')), tr("所有文件 (*)")});

    m_preview = new QLabel(this);
    m_preview->setObjectName(QStringLiteral("preview"));
    m_preview->setFixedSize(PreviewSide, PreviewSide);
    m_preview->setAlignment(Qt::AlignCenter);
    m_preview->setFrameShape(QFrame::StyledPanel);
    m_previewText = new QLabel(this);
    m_previewText->setObjectName(QStringLiteral("previewText"));
    m_previewText->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_previewText->setWordWrap(true);
    m_previewText->setFixedWidth(PreviewSide);
    auto *column = new QVBoxLayout;
    column->addWidget(m_preview);
    column->addWidget(m_previewText);
    column->addStretch();
    // Qt's own dialog lays itself out in a QGridLayout, and the column goes in as one new column
    // spanning all existing rows. With any other layout the preview labels are added to no layout.
    if (auto *grid = qobject_cast<QGridLayout *>(layout()))
        grid->addLayout(column, 0, grid->columnCount(), grid->rowCount(), 1);

    connect(this, &QFileDialog::currentChanged, this, &PicturePicker::showPreview);
}

void PicturePicker::showPreview(const QString &path)
{
    // Both labels are cleared first, so a folder, an empty path or a failed load never leaves the
    // previous file's preview showing.
    m_preview->clear();
    m_previewText->clear();
    if (path.isEmpty() || QFileInfo(path).isDir())
        return;
    // The same loader as the import: bounded in size, refusing what is not a plain file.
    const LoadedPicture picture = loadPicture(path);
    switch (picture.status) {
    case LoadedPicture::Loaded: {
        const QImage &image = picture.image;
        // A picture within the square keeps its own pixels. A larger one is scaled down keeping
        // its shape: for a side S, a picture of 4S x S becomes S x S/4.
        const bool fits = image.width() <= PreviewSide && image.height() <= PreviewSide;
        m_preview->setPixmap(
            QPixmap::fromImage(fits ? image
                                    : image.scaled(PreviewSide, PreviewSide, Qt::KeepAspectRatio,
                                                   Qt::SmoothTransformation)));
        // The text gives the picture's own size, not the scaled one.
        m_previewText->setText(QStringLiteral("%1 × %2").arg(image.width()).arg(image.height()));
        break;
    }
    case LoadedPicture::Empty:
        m_previewText->setText(tr("空图片（0 字节）"));
        break;
    case LoadedPicture::Unreadable:
        m_previewText->setText(editmsg::unreadablePicture());
        break;
    }
}
