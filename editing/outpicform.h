#pragma once
// The batch export window: writes a range of the open library's images into a picture folder.

#include "editing/busydialog.h"

class EditorHost;
class QComboBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
struct InputRefusal;

class TFormout : public BusyDialog
{
    Q_OBJECT
  public:
    explicit TFormout(EditorHost &host, QWidget *parent = nullptr);

    // The controls, named as the window's users and tests know them.
    QLineEdit *EditPicPath;  // the picture folder; set only by the folder picker
    QPushButton *suiButton1; // "..."
    QLineEdit *editBegin;    // first image number
    QLineEdit *EditEnd;      // last image number
    QComboBox *pictureType;  // "BMP" (the default) or "PNG"
    QProgressBar *suiProgressBar1;
    QPushButton *suiButton2; // start
    QPushButton *suiButton3; // close

  public slots:
    void suiButton1Click();
    void suiButton2Click();
    void suiButton3Click();

  protected:
    QList<QWidget *> busyControls() const override;

  private:
    void refuse(const InputRefusal &refusal);

    EditorHost &m_host;
    QWidget *m_controls;
};
