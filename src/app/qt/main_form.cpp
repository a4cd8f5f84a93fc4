#include "app/qt/main_form.hpp"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QThread>
#include <array>
#include <cstddef>

#include "app/controller/window_layout.hpp"
#include "app/qt/dialogs.hpp"

namespace thq::app {
namespace {

constexpr const char* kHelpContextProperty = "helpContext";
// How often an embedded window looks whether its host is still there.
constexpr int kHostWatchMilliseconds = 500;

QFont qtFont(layout::FontRole role) {
    const layout::FontStyle& style = layout::fontOf(role);
    QFont font(QString::fromUtf8(style.face), style.points);
    if (style.bold) font.setBold(true);
    return font;
}

QRect rectOf(const layout::Rect& bounds) {
    return QRect(bounds.left, bounds.top, bounds.width, bounds.height);
}

QLabel* makeLabel(QWidget* parent, const layout::Control& control) {
    auto* label = new QLabel(QString::fromUtf8(control.caption), parent);
    label->setObjectName(QString::fromLatin1(control.name));
    label->setTextFormat(Qt::PlainText);
    label->setFont(qtFont(control.font));
    if (control.kind == layout::ControlKind::Heading) {
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setAttribute(Qt::WA_TranslucentBackground);
    }
    if (control.textColour != layout::kSystemTextColour) {
        const QColor colour = colourFromNumber(control.textColour);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, colour);
        label->setPalette(palette);
        // Some styles draw labels in their own text colour whatever the palette; a style
        // sheet wins.
        label->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
    }
    label->setGeometry(rectOf(control.bounds));
    return label;
}

QPushButton* makeButton(QWidget* parent, const layout::Control& control, const QStyle& style) {
    auto* button = new QPushButton(QString::fromUtf8(control.caption), parent);
    button->setObjectName(QString::fromLatin1(control.name));
    button->setGeometry(rectOf(control.bounds));
    button->setProperty(kHelpContextProperty, kHelpContext);
    // Enter and keypad Enter press the focused button, as in any dialog-style window.
    button->setAutoDefault(true);
    switch (control.glyph) {
        case layout::Glyph::Check:
            button->setIcon(style.standardIcon(QStyle::SP_DialogApplyButton));
            break;
        case layout::Glyph::Close:
            button->setIcon(style.standardIcon(QStyle::SP_DialogCloseButton));
            break;
        case layout::Glyph::None:
            break;
    }
    return button;
}

FormSettings settingsOf(const FormServices& services) {
    FormSettings settings;
    settings.parameters = services.parameters;
    settings.executableFolder = services.executableFolder;
    settings.workFolder = services.workFolder;
    settings.help = services.help;
    settings.exportOptions = services.exportHooks;
    return settings;
}

}  // namespace

QColor colourFromNumber(std::uint32_t bgr) {
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                  static_cast<int>((bgr >> 16) & 0xFF));
}

GradientPanel::GradientPanel(QWidget* parent, std::uint32_t from, std::uint32_t through,
                             std::uint32_t to)
    : QWidget(parent),
      colours_{colourFromNumber(from), colourFromNumber(through), colourFromNumber(to)} {
    setProperty(kHelpContextProperty, kHelpContext);
}

void GradientPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0.0, colours_[0]);
    gradient.setColorAt(0.5, colours_[1]);
    gradient.setColorAt(1.0, colours_[2]);
    painter.fillRect(rect(), gradient);
}

TMForm::TMForm(FormServices services)
    : services_(std::move(services)),
      ownChooser_(services_.chooser != nullptr
                      ? nullptr
                      : std::make_unique<XmlFileChooser>(this, services_.workFolder)),
      ownMessages_(services_.messages != nullptr ? nullptr
                                                 : std::make_unique<MessageBoxPresenter>()),
      ownEmbedder_(services_.embedder != nullptr ? nullptr : makePlatformEmbedder()),
      controller_(settingsOf(services_), *this,
                  services_.chooser != nullptr ? *services_.chooser : *ownChooser_,
                  services_.messages != nullptr ? *services_.messages : *ownMessages_) {
    setObjectName(QStringLiteral("MForm"));
    // A dialog-style window of fixed size: no minimise or maximise buttons, no dragging.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(QString::fromUtf8(layout::kCaption));
    setFixedSize(layout::kClientWidth, layout::kClientHeight);
    setFont(qtFont(layout::FontRole::Window));
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    setProperty(kHelpContextProperty, kHelpContext);
    buildLayout();

    controller_.FormCreate();
    if (!controller_.isEmbedded()) {
        // Centred on the screen.
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->geometry();
            move(area.x() + (area.width() - layout::kClientWidth) / 2,
                 area.y() + (area.height() - layout::kClientHeight) / 2);
        }
    }
}

TMForm::~TMForm() { setBusyCursor(false); }

void TMForm::buildLayout() {
    // The controls made so far, by id: a panel is made before the controls it holds.
    std::array<QWidget*, layout::kIdCount> made{};
    const auto slot = [](layout::ControlId id) { return static_cast<std::size_t>(id); };
    made[slot(layout::ControlId::Window)] = this;
    for (const layout::Control& control : layout::kControls) {
        QWidget* parent = made[slot(control.parent)];
        QWidget* widget = nullptr;
        switch (control.kind) {
            case layout::ControlKind::Panel: {
                auto* panel = new GradientPanel(parent, control.gradient[0], control.gradient[1],
                                                control.gradient[2]);
                panel->setObjectName(QString::fromLatin1(control.name));
                panel->setGeometry(rectOf(control.bounds));
                widget = panel;
                break;
            }
            case layout::ControlKind::Heading:
            case layout::ControlKind::Line:
                widget = makeLabel(parent, control);
                break;
            case layout::ControlKind::Button: {
                QPushButton* button = makeButton(parent, control, *style());
                connect(button, &QPushButton::clicked, this, [this, id = control.id] {
                    switch (id) {
                        case layout::ControlId::ExportButton:
                            controller_.BExportarClick();
                            break;
                        case layout::ControlId::ImportButton:
                            controller_.BImportarClick();
                            break;
                        case layout::ControlId::CloseButton:
                            close();
                            break;
                        case layout::ControlId::HelpButton:
                            controller_.Button1Click();
                            break;
                        default:
                            break;
                    }
                });
                widget = button;
                break;
            }
        }
        made[slot(control.id)] = widget;
    }

    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    f1->setContext(Qt::WindowShortcut);
    connect(f1, &QShortcut::activated, this, [this] { helpForFocus(); });
}

void TMForm::helpForFocus() {
    QWidget* widget = QApplication::focusWidget();
    if (widget == nullptr || window() != widget->window()) widget = this;
    for (; widget != nullptr; widget = widget->parentWidget()) {
        const QVariant context = widget->property(kHelpContextProperty);
        if (context.isValid()) {
            controller_.F1Help(context.toInt());
            return;
        }
    }
}

void TMForm::setVisible(bool visible) {
    if (visible && !showHandled_) {
        // The show handler runs before the window is first drawn; a hosted run that closes
        // the window leaves it unshown.
        showHandled_ = true;
        controller_.FormShow();
        if (controller_.isClosed()) return;
    }
    QWidget::setVisible(visible);
}

void TMForm::closeEvent(QCloseEvent* event) {
    controller_.FormClose();
    event->accept();
}

WindowEmbedder& TMForm::embedder() {
    return services_.embedder != nullptr ? *services_.embedder : *ownEmbedder_;
}

EmbedResult TMForm::embedInHost(std::uint32_t hostHandle) {
    EmbedResult result = embedder().embed(*this, hostHandle);
    if (result.embedded) {
        // The host may go away while the tool is inside it (the timetable program ended or
        // killed): the window then closes as if the user had closed it, so the status is
        // written as it stands and the tool ends instead of living on unseen. The watch also
        // runs while the chooser or a box waits for the user.
        hostHandle_ = hostHandle;
        hostWatch_.setInterval(kHostWatchMilliseconds);
        connect(&hostWatch_, &QTimer::timeout, this, [this] { checkHost(); });
        hostWatch_.start();
    }
    return result;
}

void TMForm::checkHost() {
    if (controller_.isClosed()) {
        hostWatch_.stop();
        return;
    }
    if (embedder().hostStillExists(hostHandle_) != false) return;
    hostWatch_.stop();
    close();
}

void TMForm::setBusyCursor(bool busy) {
    if (busy == busy_) return;
    busy_ = busy;
    if (busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        QApplication::restoreOverrideCursor();
    }
}

void TMForm::repaintNow() {
    // Painted at once, without a turn of the message loop (no click can start anything).
    if (isVisible()) repaint();
}

std::uintptr_t TMForm::nativeHandle() const { return static_cast<std::uintptr_t>(winId()); }

void TMForm::closeWindow() { close(); }

void TMForm::endProgram() {
    // Qt ends its loop by itself only when the last top-level window closes, and an embedded
    // window is none: without this the program would live on, unseen, after a hosted close.
    // Before the loop runs there is nothing to end: the program entry does not start it for a
    // window closed at show, and asking for an exit with no loop running would make the next
    // loop, a message box's, return at once.
    if (QThread::currentThread()->loopLevel() > 0) QCoreApplication::exit(0);
}

}  // namespace thq::app
