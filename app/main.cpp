// Start-up: the application, then every window once, in a fixed order, then the event loop.
// The one argument is a library to open (the file manager's "open with"); no settings are kept.

#include "app/editorapplication.h"
#include "editing/addoneform.h"
#include "editing/addpicform.h"
#include "editing/delform.h"
#include "editing/dialogs.h"
#include "editing/newform.h"
#include "editing/outpicform.h"
#include "viewer/mail.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QLineEdit>
#include <QTimer>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    setUpEditorApplication(app);
    QCoreApplication::setApplicationVersion(QStringLiteral(WIL_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Views and edits image libraries (.wil with their .WIX index)."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("library"),
                                 QStringLiteral("A library (.wil) to open at start."),
                                 QStringLiteral("[library]"));
    parser.process(app);
    const QStringList libraries = parser.positionalArguments();
    if (libraries.size() > 1)
        parser.showHelp(2);

    QtDialogs dialogs;
    TFormMain FormMain(dialogs);

    // The editing windows follow the main window, in this order, each created once and reused
    // so that its fields keep their values between showings:
    //   Formout (batch export), Formadd (batch add, insert, replace), Formnew (new library),
    //   Formdel (delete or blank), Formaddone (add one picture).
    // Each takes FormMain as its EditorHost and is handed to the main window, which shows it
    // modally from its button.
    TFormout Formout(FormMain, &FormMain);
    TFormadd Formadd(FormMain, &FormMain);
    TFormnew Formnew(FormMain, &FormMain);
    TFormdel Formdel(FormMain, &FormMain);
    TFormaddone Formaddone(FormMain, &FormMain);
    EditingWindowHooks windows;
    windows.showFormout = [&] { Formout.exec(); };
    windows.showFormadd = [&](int lastImage) {
        Formadd.EditEnd->setText(QString::number(lastImage));
        Formadd.EditPicPath->clear();
        Formadd.exec();
    };
    windows.showFormaddone = [&] { Formaddone.exec(); };
    windows.showFormnew = [&] { Formnew.exec(); };
    windows.showFormdel = [&] { Formdel.exec(); };
    FormMain.setEditingWindows(std::move(windows));

    FormMain.show();
    if (!libraries.isEmpty()) {
        // Once the window stands, so that the notice and any error box have it as their owner.
        const QString library = libraries.first();
        QTimer::singleShot(0, &FormMain,
                           [&FormMain, library] { FormMain.openFromOutside(library); });
    }
    return app.exec();
}
