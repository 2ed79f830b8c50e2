#pragma once
// The thumbnail grid's context menu: what the editing windows do to a range of images, done to
// the images selected in the grid (a range, or cells picked one by one with Ctrl): copy them into
// another library, export them, delete or blank them.

#include <QList>
#include <QObject>
#include <QPair>

class EditorHost;
class QAction;
class QMenu;
class QPoint;
class ThumbnailGrid;

class GridContextMenu : public QObject
{
    Q_OBJECT
  public:
    GridContextMenu(ThumbnailGrid *grid, EditorHost &host);

    QMenu *menu() const { return m_menu; }
    QAction *copyAction() const { return m_copy; }
    QAction *exportAction() const { return m_export; }
    QAction *deleteAction() const { return m_delete; }
    QAction *blankAction() const { return m_blank; }

    // The images of the selected cells, in ascending order.
    QList<int> selectedImages() const;
    // Consecutive numbers of an ascending list gathered into first-last runs.
    static QList<QPair<int, int>> runsOf(const QList<int> &images);

    void copyToLibrary();
    void exportSelection();
    void deleteSelection();
    void blankSelection();

  private:
    void showAt(const QPoint &position);
    void removeOrBlank(bool remove);

    ThumbnailGrid *m_grid;
    EditorHost &m_host;
    QMenu *m_menu;
    QAction *m_copy;
    QAction *m_export;
    QAction *m_delete;
    QAction *m_blank;
};
