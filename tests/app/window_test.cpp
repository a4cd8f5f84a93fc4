// The window as the user sees it: layout, chooser settings, message boxes, help keys.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include "app/controller/help_backend.hpp"
#include "app/qt/dialogs.hpp"
#include "form_fixture.hpp"

namespace thq::app::test {
namespace {

// The caption keeps its trailing space, the size is fixed at 632 by 266 with no minimize or
// maximize button, and the window starts centred on the primary screen.
TEST(Window, LayoutAndCaption) {
    FormFixture fixture;
    TMForm& form = fixture.showForm();
    EXPECT_EQ(form.objectName(), "MForm");
    EXPECT_EQ(form.windowTitle(), "Exportar e importar datos entre Horalia y Quelva ");
    EXPECT_EQ(form.size(), QSize(632, 266));
    EXPECT_EQ(form.minimumSize(), form.maximumSize());  // fixed size
    EXPECT_FALSE(form.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(form.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(form.windowFlags().testFlag(Qt::FramelessWindowHint));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // On a 1920 by 1080 screen at the origin, x is (1920-632)/2 = 644 and y is (1080-266)/2 = 407.
    EXPECT_EQ(form.x(), screen.x() + (screen.width() - 632) / 2);
    EXPECT_EQ(form.y(), screen.y() + (screen.height() - 266) / 2);

    // Each control's name, its parent's name, its geometry within that parent and, for buttons and
    // labels, its text; panels have no text.
    const struct {
        const char* name;
        const char* parent;
        QRect geometry;
        const char* text;  // buttons and labels
    } controls[] = {
        {"Draw3D2", "MForm", {1, 0, 315, 169}, nullptr},
        {"Label3", "Draw3D2", {24, 24, 265, 57}, "Transformar datos desde Quelva hacia Horalia "},
        {"BExportar", "Draw3D2", {96, 120, 89, 25}, "Aceptar"},
        {"Draw3D3", "MForm", {316, 0, 317, 169}, nullptr},
        {"Label4", "Draw3D3", {8, 24, 305, 57}, "Transformar datos desde Horalia hacia Quelva"},
        {"BImportar", "Draw3D3", {96, 120, 89, 25}, "Aceptar"},
        {"Draw3D1", "MForm", {0, 168, 633, 97}, nullptr},
        {"BClose", "Draw3D1", {256, 32, 89, 25}, "&Salir"},
        {"Button1", "Draw3D1", {512, 56, 75, 25}, "F1 Ayuda"},
        {"Label1", "Draw3D1", {8, 72, 213, 13}, "TransHoralisQuelva versión 1.0.0"},
    };
    for (const auto& c : controls) {
        SCOPED_TRACE(c.name);
        auto* widget = form.findChild<QWidget*>(c.name);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->parentWidget()->objectName(), c.parent);
        EXPECT_EQ(widget->geometry(), c.geometry);
        // Only Button1 is expected without an icon; every button and panel carries help context 3,
        // and every label is bold.
        if (auto* button = qobject_cast<QPushButton*>(widget)) {
            EXPECT_EQ(button->text(), c.text);
            EXPECT_EQ(button->icon().isNull(), std::string(c.name) == "Button1");
            EXPECT_EQ(widget->property("helpContext").toInt(), 3);
        } else if (auto* label = qobject_cast<QLabel*>(widget)) {
            EXPECT_EQ(label->text(), c.text);
            EXPECT_TRUE(label->font().bold());
        } else {
            EXPECT_EQ(widget->property("helpContext").toInt(), 3);  // panels
        }
    }
    // The window itself carries help context 3 as well.
    EXPECT_EQ(form.property("helpContext").toInt(), 3);
    // The two headings are Arial 12.
    for (const char* name : {"Label3", "Label4"}) {
        const QFont font = form.findChild<QLabel*>(name)->font();
        EXPECT_EQ(font.family(), "Arial");
        EXPECT_EQ(font.pointSize(), 12);
    }
    const QLabel* version = form.findChild<QLabel*>("Label1");
    EXPECT_EQ(version->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_EQ(version->font().pointSize(), 8);
    // What is painted is red too, not only what the palette says.
    const QImage drawn = const_cast<QLabel*>(version)->grab().toImage();
    bool redDrawn = false;
    // Stops at the first clearly red pixel (red above 200, green and blue below 60), so
    // antialiased pixels of the text still count.
    for (int x = 0; x < drawn.width() && !redDrawn; ++x) {
        for (int y = 0; y < drawn.height() && !redDrawn; ++y) {
            const QColor c = drawn.pixelColor(x, y);
            redDrawn = c.red() > 200 && c.green() < 60 && c.blue() < 60;
        }
    }
    EXPECT_TRUE(redDrawn);
    form.close();
}

TEST(Window, PanelColoursAreBlueGreenRedNumbers) {
    // The numbers read as 0xBBGGRR: 8246265 is 0x7DD3F9, so red F9, green D3 and blue 7D; 14544639
    // is 0xDDEEFF, giving FF, EE and DD.
    EXPECT_EQ(colourFromNumber(8246265), QColor(0xF9, 0xD3, 0x7D));
    EXPECT_EQ(colourFromNumber(14544639), QColor(0xFF, 0xEE, 0xDD));
    EXPECT_EQ(colourFromNumber(16698818), QColor(0xC2, 0xCD, 0xFE));
    EXPECT_EQ(colourFromNumber(16708303), QColor(0xCF, 0xF2, 0xFE));
    EXPECT_EQ(colourFromNumber(15128780), QColor(0xCC, 0xD8, 0xE6));

    FormFixture fixture;
    TMForm& form = fixture.showForm();
    const struct {
        const char* panel;
        QColor stops[3];
    } panels[] = {
        {"Draw3D2", {QColor(0xF9, 0xD3, 0x7D), Qt::white, QColor(0xFF, 0xEE, 0xDD)}},
        {"Draw3D3", {QColor(0xF9, 0xD3, 0x7D), Qt::white, QColor(0xFF, 0xEE, 0xDD)}},
        {"Draw3D1", {QColor(0xC2, 0xCD, 0xFE), QColor(0xCF, 0xF2, 0xFE), QColor(0xCC, 0xD8, 0xE6)}},
    };
    // Each panel's three gradient stops are checked both as stored and as painted, three pixels in
    // from the right edge. The painted colour may differ from its stop by at most 12 in the sum of
    // the three channel differences.
    for (const auto& p : panels) {
        auto* panel = dynamic_cast<GradientPanel*>(form.findChild<QWidget*>(p.panel));
        ASSERT_NE(panel, nullptr) << p.panel;
        const QImage image = panel->grab().toImage();
        for (int stop = 0; stop < 3; ++stop) {
            EXPECT_EQ(panel->colourAt(stop), p.stops[stop]) << p.panel << stop;
            // What is painted: the top row, the middle and the bottom row.
            const int y = stop == 0 ? 0 : stop == 1 ? image.height() / 2 : image.height() - 1;
            const QColor painted = image.pixelColor(image.width() - 3, y);
            EXPECT_LE(std::abs(painted.red() - p.stops[stop].red()) +
                          std::abs(painted.green() - p.stops[stop].green()) +
                          std::abs(painted.blue() - p.stops[stop].blue()),
                      12)
                << p.panel << " stop " << stop;
        }
    }
    form.close();
}

// The quelva subfolder is created first because the configured dialog is expected to open in it;
// the chooser itself is given the parent folder.
TEST(Window, ChooserSettings) {
    thq::test::TempDir dir;
    std::filesystem::create_directories(dir / "quelva");
    XmlFileChooser chooser(nullptr, dir.path());
    QFileDialog dialog;
    // configure only sets up the given dialog, so its settings are read without showing it.
    chooser.configure(dialog);
    EXPECT_EQ(dialog.windowTitle(), "Archivo XML");
    EXPECT_EQ(dialog.nameFilters(), QStringList{"*.xml (*.xml)"});
    EXPECT_EQ(dialog.defaultSuffix(), "xml");
    EXPECT_EQ(toPath(dialog.directory().absolutePath()), dir.path() / "quelva");
    EXPECT_EQ(dialog.fileMode(), QFileDialog::AnyFile);  // one file; it need not exist
    EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_TRUE(dialog.isSizeGripEnabled());
    // Qt's own chooser, which speaks Spanish, rather than the desktop's.
    EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
}

// Qt's own texts are Spanish whatever the desktop's language: the chooser's labels and buttons,
// the error box's button that unfolds the detail.
TEST(Window, QtTextsInSpanish) {
    // Fails with the name of Qt's Spanish translation file when that file cannot be loaded; a
    // second call must succeed too.
    ASSERT_TRUE(installSpanishTranslations()) << "qtbase_es.qm (Debian: qt6-translations-l10n)";
    EXPECT_TRUE(installSpanishTranslations());  // once is enough
    EXPECT_EQ(QLocale().language(), QLocale::Spanish);

    thq::test::TempDir dir;
    XmlFileChooser chooser(nullptr, dir.path());
    QFileDialog dialog;
    chooser.configure(dialog);
    // Labels found by the object names that Qt's file dialog gives them.
    const struct {
        const char* label;
        const char* text;
    } labels[] = {{"lookInLabel", "Ver en:"},
                  {"fileNameLabel", "&Nombre de fichero:"},
                  {"fileTypeLabel", "Ficheros de tipo:"}};
    for (const auto& l : labels) {
        auto* label = dialog.findChild<QLabel*>(l.label);
        ASSERT_NE(label, nullptr) << l.label;
        EXPECT_EQ(label->text(), QString::fromUtf8(l.text));
    }
    QStringList buttons;
    // On failure the message lists every button text found.
    for (const QPushButton* button : dialog.findChildren<QPushButton*>()) buttons << button->text();
    EXPECT_TRUE(buttons.contains("&Abrir")) << buttons.join(", ").toStdString();
    EXPECT_TRUE(buttons.contains("Cancelar")) << buttons.join(", ").toStdString();

    const auto error = MessageBoxPresenter::makeErrorBox("Fallo.", "en PROFT.DBF");
    // Shown and given a pass of the event loop before its buttons are read.
    error->show();
    QApplication::processEvents();
    ASSERT_EQ(error->buttons().size(), 2);
    EXPECT_EQ(error->buttons()[1]->text(), "Mostrar los detalles...");
    error->hide();
}

// Answers the next modal dialog: `act` gets it once it is up.
template <typename Dialog>
void whenShown(std::function<void(Dialog&)> act) {
    // The dialog's own event loop blocks the call that opens it, so a timer registered beforehand
    // polls every 10 ms for an active modal widget of type Dialog. At the first match it stops and
    // deletes itself, so act runs once. The timer has no parent; deleteLater frees it.
    auto* poll = new QTimer;
    poll->setInterval(10);
    // act is captured by copy because the timer outlives this call.
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) return;
        poll->stop();
        poll->deleteLater();
        act(*dialog);
    });
    poll->start();
}

TEST(Window, ChooserRemembersTheLastConfirmedFile) {
    thq::test::TempDir dir;
    std::filesystem::create_directories(dir / "quelva");
    const auto chosen = dir / "quelva" / "centro.xml";
    XmlFileChooser chooser(nullptr, dir.path());

    // Registered before choose, whose dialog blocks until it is accepted.
    whenShown<QFileDialog>([&](QFileDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Archivo XML");
        d.selectFile(toQString(chosen));
        QMetaObject::invokeMethod(&d, "accept");
    });
    EXPECT_EQ(chooser.choose(), chosen);  // a name that does not exist yet is accepted

    QStringList offered;
    // The second dialog is read and cancelled: it must offer the confirmed file, and the cancel
    // must not make the chooser forget it.
    whenShown<QFileDialog>([&](QFileDialog& d) {
        offered = d.selectedFiles();
        d.reject();
    });
    EXPECT_EQ(chooser.choose(), std::nullopt);  // cancelled
    EXPECT_EQ(offered, QStringList(toQString(chosen)));
    EXPECT_EQ(chooser.lastConfirmed(), toQString(chosen));
}

TEST(Window, MessageBoxesAndTheirKeys) {
    // A plain message: no icon, modal, one Aceptar button that is both the default and the escape
    // button.
    const auto message = MessageBoxPresenter::makeMessageBox("Proceso finalizado");
    EXPECT_EQ(message->icon(), QMessageBox::NoIcon);
    EXPECT_EQ(message->windowTitle(), "TransHoralisQuelva");
    EXPECT_EQ(message->text(), "Proceso finalizado");
    EXPECT_EQ(message->detailedText(), "");
    EXPECT_TRUE(message->isModal());
    ASSERT_EQ(message->buttons().size(), 1);
    EXPECT_EQ(message->buttons()[0]->text(), "Aceptar");
    EXPECT_EQ(message->defaultButton(), message->buttons()[0]);
    EXPECT_EQ(message->escapeButton(), message->buttons()[0]);

    const auto error = MessageBoxPresenter::makeErrorBox("Fallo.", "en PROFT.DBF");
    EXPECT_EQ(error->icon(), QMessageBox::Critical);
    EXPECT_EQ(error->windowTitle(), "TransHoralisQuelva");
    EXPECT_EQ(error->detailedText(), "en PROFT.DBF");
    // Besides "Aceptar" only the box's own button that unfolds the detail.
    ASSERT_EQ(error->buttons().size(), 2);
    EXPECT_EQ(error->defaultButton()->text(), "Aceptar");
    EXPECT_EQ(error->escapeButton(), error->defaultButton());
    // The second button is the box's own detail button, in the action role, not a second answer.
    EXPECT_EQ(error->buttonRole(error->buttons()[1]), QMessageBox::ActionRole);
    // With an empty detail the error box has only Aceptar and no detail button.
    const auto plainError = MessageBoxPresenter::makeErrorBox("Fallo.", "");
    EXPECT_EQ(plainError->detailedText(), "");
    ASSERT_EQ(plainError->buttons().size(), 1);
    EXPECT_EQ(plainError->buttons()[0]->text(), "Aceptar");

    // Enter and Escape both press "Aceptar" and end the wait.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        // Stays empty unless the key clicked a button, so a key that does nothing fails with its
        // value shown.
        QString pressed;
        whenShown<QMessageBox>([&](QMessageBox& box) {
            QTest::keyClick(&box, key);
            if (box.clickedButton() != nullptr) pressed = box.clickedButton()->text();
        });
        // Blocks until the box closes, after whenShown's callback has pressed the key.
        MessageBoxPresenter().showMessage("Proceso finalizado");
        EXPECT_EQ(pressed, "Aceptar") << key;
    }
}

// What a run found is listed in the box's details, open from the start; the question whether
// to import all the same answers "No" unless "Sí" is pressed.
TEST(Window, RunMessagesListAndQuestion) {
    // The items go into the detail text one per line, here uno then dos.
    const auto list =
        MessageBoxPresenter::makeListBox("Proceso finalizado\n\n2 avisos:", {"uno", "dos"});
    EXPECT_EQ(list->icon(), QMessageBox::NoIcon);
    EXPECT_EQ(list->detailedText(), "uno\ndos");
    EXPECT_EQ(list->defaultButton()->text(), "Aceptar");
    bool listShown = false;
    whenShown<QMessageBox>([&](QMessageBox& box) {
        // The details area must already be visible when the box appears.
        auto* details = box.findChild<QTextEdit*>();
        listShown = details != nullptr && details->isVisible();
        QTest::keyClick(&box, Qt::Key_Return);
    });
    MessageBoxPresenter().showMessageWithList("Proceso finalizado", {"uno", "dos"});
    EXPECT_TRUE(listShown);

    QAbstractButton* yes = nullptr;
    // The Sí button is handed back through yes; No is both default and escape button.
    const auto question = MessageBoxPresenter::makeQuestionBox("¿Importar?", "detalle", &yes);
    EXPECT_EQ(question->icon(), QMessageBox::Warning);
    ASSERT_NE(yes, nullptr);
    EXPECT_EQ(yes->text(), "Sí");
    EXPECT_EQ(question->defaultButton()->text(), "No");
    EXPECT_EQ(question->escapeButton(), question->defaultButton());
    EXPECT_EQ(question->detailedText(), "detalle");
    // Escape must answer false and a click on Sí true, one run each through the blocking ask.
    for (const bool pressYes : {false, true}) {
        whenShown<QMessageBox>([&](QMessageBox& box) {
            if (pressYes) {
                for (QAbstractButton* button : box.buttons()) {
                    if (button->text() == "Sí") button->click();
                }
            } else {
                QTest::keyClick(&box, Qt::Key_Escape);
            }
        });
        EXPECT_EQ(MessageBoxPresenter().ask("¿Importar de todos modos?", ""), pressYes);
    }
}

// Texts are shown as they are: element names in angle brackets are no markup, in the boxes
// and in the window's labels.
TEST(Window, TextsArePlainText) {
    // Holds tags such as <b> and <html> that a rich-text label would render; they must show
    // literally.
    const std::string text =
        "/tmp/<b>centro</b>.xml: el elemento raíz del documento es <html>, no <SERVICIO>.";
    const auto boxes = {MessageBoxPresenter::makeMessageBox(text),
                        MessageBoxPresenter::makeErrorBox(text, "")};
    for (const auto& box : boxes) {
        auto* label = box->findChild<QLabel*>("qt_msgbox_label");
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        EXPECT_EQ(label->text(), QString::fromStdString(text));
    }

    FormFixture fixture;
    TMForm& form = fixture.showForm();
    // Every label of the main window is checked, not only some.
    for (const QLabel* label : form.findChildren<QLabel*>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
    form.close();
}

// A long path stays whole on its line instead of wrapping at a hyphen inside a folder's name.
TEST(Window, BoxesKeepPathsWhole) {
    // Hyphens inside folder names give a narrow label places to wrap.
    const std::string path =
        "/home/usuario/centro-escolar/horarios-2024/build-test/bin/QUELVA.chm.";
    const auto box = MessageBoxPresenter::makeErrorBox("No existe el archivo de ayuda " + path, "");
    box->show();
    QApplication::processEvents();
    const QLabel* label = box->findChild<QLabel*>("qt_msgbox_label");
    ASSERT_NE(label, nullptr);
    // The label is at least as wide as the path drawn in its font, so the path fits on one line.
    EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(QString::fromStdString(path)));
    // The words before it still wrap: the box grows no wider than the path needs.
    EXPECT_LT(box->width(), QGuiApplication::primaryScreen()->availableGeometry().width());
    box->hide();
}

// Keeps each HTML Help call instead of showing help.
class RecordingBackend final : public help::HtmlHelpBackend {
public:
    void htmlHelp(const help::HtmlHelpCall& call) override { calls.push_back(call); }
    std::vector<help::HtmlHelpCall> calls;
};

// "F1 Ayuda" shows the contents, F1 the topic of context 3 whichever control has the focus,
// both on QUELVA.chm in the executable's folder.
TEST(Window, HelpButtonAndF1) {
    // Help is rooted at the executable folder and routed to the recording backend, and
    // services.help is set before showForm so the built form uses this help system.
    FormFixture fixture;
    auto backend = std::make_shared<RecordingBackend>();
    help::HelpSystem helpSystem(fixture.executableFolder());
    help::installHelpRouting(helpSystem, backend);
    helpSystem.setApplicationHelpFile(kHelpFile);
    fixture.services.help = &helpSystem;
    TMForm& form = fixture.showForm();
    // Makes the form the active window before focus is set and keys are sent.
    QApplication::setActiveWindow(&form);
    const std::string file = (fixture.executableFolder() / "QUELVA.chm").string();

    // The button must make exactly one call, showing the contents.
    form.findChild<QPushButton*>("Button1")->click();
    ASSERT_EQ(backend->calls.size(), 1u);
    EXPECT_EQ(backend->calls[0].command, help::HtmlHelpCommand::DisplayToc);
    EXPECT_EQ(backend->calls[0].file, file);

    const char* focused[] = {"BExportar", "BImportar", "BClose", "Button1"};
    // Whichever of the four buttons has the focus, F1 makes one call for context 3 on the same
    // file.
    for (const char* name : focused) {
        backend->calls.clear();
        QWidget* widget = form.findChild<QWidget*>(name);
        widget->setFocus();
        QTest::keyClick(widget, Qt::Key_F1);
        ASSERT_EQ(backend->calls.size(), 1u) << name;
        EXPECT_EQ(backend->calls[0].command, help::HtmlHelpCommand::HelpContext) << name;
        EXPECT_EQ(backend->calls[0].number, 3u) << name;
        EXPECT_EQ(backend->calls[0].file, file) << name;
    }
    form.close();
}

// Help that cannot be shown (no QUELVA.chm beside the program) is said in the error box, with
// the full stop that every error gets.
TEST(Window, MissingHelpFileInTheErrorBox) {
    // With no QUELVA.chm in bin, the platform backend must report the missing file through the
    // form.
    FormFixture fixture;
    help::HelpSystem helpSystem(fixture.executableFolder());
    // Problems reach the form's controller; fixture.form is read only when a problem is reported,
    // which happens after showForm has built it.
    help::installHelpRouting(helpSystem,
                             help::makePlatformHelpBackend([&fixture](const std::string& problem) {
                                 fixture.form->controller().reportProblem(problem);
                             }));
    helpSystem.setApplicationHelpFile(kHelpFile);
    fixture.services.help = &helpSystem;
    TMForm& form = fixture.showForm();
    form.findChild<QPushButton*>("Button1")->click();
    const std::string file = (fixture.executableFolder() / kHelpFile).string();
    // The presenter's texts carry the error prefix, and the full stop is added to the reported
    // problem.
    EXPECT_EQ(fixture.messages.texts(),
              std::vector<std::string>{"error: No existe el archivo de ayuda " + file + "."});
    form.close();
    helpSystem.shutdown();
}

}  // namespace
}  // namespace thq::app::test
