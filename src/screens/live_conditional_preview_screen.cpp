/*
 * Shows the open template's active feature as a form inside a phone frame, where test values can
 * be entered and conditional rules are evaluated live. A stacked widget switches between a
 * no-template message and the preview body, which holds the phone and the rule debugger. session_
 * holds the test values, the selected field and the debugger toggle; plan_ is an evaluator built
 * from the model and cached until a controller notification resets it. Each user action updates
 * session_ and then calls refresh(), which re-evaluates the field states, rebuilds the section
 * cards only when their structure no longer fits the feature, and passes the states to the cards
 * and the debugger.
 */
#include "screens/live_conditional_preview_screen.h"

#include "app/app_theme.h"
#include "screens/live_preview/live_section.h"
#include "screens/live_preview/phone_frame.h"
#include "screens/live_preview/preview_style.h"
#include "screens/live_preview/rule_debug_panel.h"
#include "widgets/desktop_scroll_behavior.h"
#include "widgets/modal_dialog.h"

#include <QCalendarWidget>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace formloom {

using namespace live_preview;

namespace {

// The bar's last pixel row is taken by the divider that paintEvent draws.
constexpr int kAppBarHeight = 60;
constexpr int kAppBarIconSize = 24;

// The bar along the top of the screen, on the theme's app bar colour.
class AppBar : public QWidget {
public:
    explicit AppBar(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("appBar"));
        setFixedHeight(kAppBarHeight);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const AppTheme& theme = AppTheme::of(this);
        QPainter painter(this);
        painter.fillRect(rect(), theme.appBarBackground);
        painter.fillRect(QRect(0, height() - 1, width(), 1), theme.divider);
    }
};

QToolButton* iconButton(QWidget* parent, const QString& name, const QString& tooltip)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(tooltip);
    button->setAutoRaise(true);
    button->setIconSize(QSize(kAppBarIconSize, kAppBarIconSize));
    // A 44 by 44 button gives a wider click target around the 24-pixel icon.
    button->setFixedSize(44, 44);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// The phone's form keeps the light look whatever the window's theme: white, dark text.
std::shared_ptr<const AppTheme> buildPhoneTheme()
{
    // Kept in a shared_ptr so that every section card built later receives the same theme object.
    auto theme = std::make_shared<AppTheme>(AppTheme::build(Brightness::light));
    theme->pageBackground = Qt::white;
    theme->cardBackground = Qt::white;
    return theme;
}

QPalette phonePalette(const AppTheme& theme)
{
    QPalette palette = theme.palette();
    // All three colour groups are set, so the phone stays white while the window is inactive and
    // in disabled widgets.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Window, Qt::white);
        palette.setColor(group, QPalette::Base, Qt::white);
    }
    return palette;
}

QString filledButtonStyle(const AppTheme& theme)
{
    const ColorScheme& s = theme.scheme;
    // A radius of 21 is half the minimum height of 42, which gives round ends; the hover and
    // pressed colours are the primary colour 10 percent lighter and darker.
    return QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 21px;"
                          " padding: 0px 20px; min-height: 42px; font-weight: 600; }"
                          " QPushButton:hover { background: %3; }"
                          " QPushButton:pressed { background: %4; }")
        .arg(s.primary.name(), s.onPrimary.name(), s.primary.lighter(110).name(), s.primary.darker(110).name());
}

} // namespace

LiveConditionalPreviewScreen::LiveConditionalPreviewScreen(FormloomController& controller, std::function<void()> onHome,
                                                           std::function<void()> onBackToDesign, QWidget* parent)
    : QWidget(parent), controller_(controller), onHome_(std::move(onHome)), onBackToDesign_(std::move(onBackToDesign)),
      phoneTheme_(buildPhoneTheme())
{
    setObjectName(QStringLiteral("liveConditionalPreviewScreen"));
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Built first because applyThemeColours below sets the icons of its buttons.
    layout->addWidget(buildAppBar());

    pages_ = new QStackedWidget(this);
    auto* noTemplate = new QLabel(QStringLiteral("Create or open a template before previewing it."), pages_);
    noTemplate->setObjectName(QStringLiteral("noTemplate"));
    noTemplate->setAlignment(Qt::AlignCenter);
    setPixelFont(noTemplate, 16);
    // Page 0 is the no-template message and page 1 the preview; refresh() switches between them by
    // these indexes.
    pages_->addWidget(noTemplate);
    pages_->addWidget(buildPreview());
    layout->addWidget(pages_, 1);

    // Edits change the template in place, so any notification may have changed its rules.
    templateChanges_ = controller_.addListener([this] { plan_.reset(); });
    // get() passes null when no template is open.
    session_.resetValues(controller_.templateModel().get());
    applyThemeColours();
    refresh();
}

LiveConditionalPreviewScreen::~LiveConditionalPreviewScreen() = default;

QWidget* LiveConditionalPreviewScreen::buildAppBar()
{
    auto* bar = new AppBar(this);
    auto* row = new QHBoxLayout(bar);
    // The bottom margin of 1 keeps the row clear of the divider painted in the bar's last pixel
    // row.
    row->setContentsMargins(8, 0, 12, 1);
    row->setSpacing(4);

    homeButton_ = iconButton(bar, QStringLiteral("homeButton"), QStringLiteral("Home"));
    connect(homeButton_, &QToolButton::clicked, this, [this] {
        if (onHome_)
            onHome_();
    });
    row->addWidget(homeButton_);
    row->addSpacing(8);

    title_ = new QLabel(bar);
    title_->setObjectName(QStringLiteral("title"));
    title_->setTextFormat(Qt::PlainText);
    setPixelFont(title_, 20, QFont::DemiBold);
    // A long title is cut at the buttons rather than widening the window.
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(title_, 1);

    resetButton_ = iconButton(bar, QStringLiteral("resetButton"), QStringLiteral("Reset test values"));
    connect(resetButton_, &QToolButton::clicked, this, [this] { resetValues(); });
    row->addWidget(resetButton_);

    // The tooltip and icon are set later by showDebuggerButton, which follows the debugger toggle.
    debuggerButton_ = iconButton(bar, QStringLiteral("debuggerButton"), QString());
    connect(debuggerButton_, &QToolButton::clicked, this, [this] { toggleDebugger(); });
    row->addWidget(debuggerButton_);
    row->addSpacing(4);

    backButton_ = new QToolButton(bar);
    backButton_->setObjectName(QStringLiteral("backToDesignButton"));
    backButton_->setText(QStringLiteral("Back to Design"));
    backButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    backButton_->setAutoRaise(true);
    backButton_->setIconSize(QSize(18, 18));
    backButton_->setMinimumHeight(40);
    backButton_->setCursor(Qt::PointingHandCursor);
    setPixelFont(backButton_, 14, QFont::DemiBold);
    connect(backButton_, &QToolButton::clicked, this, [this] {
        if (onBackToDesign_)
            onBackToDesign_();
    });
    row->addWidget(backButton_);
    return bar;
}

QWidget* LiveConditionalPreviewScreen::buildPreview()
{
    auto* body = new QWidget(pages_);
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* phoneArea = new QWidget(body);
    auto* centring = new QHBoxLayout(phoneArea);
    centring->setContentsMargins(0, 0, 0, 0);
    auto* phone = new PhoneFrame(phoneArea);
    phone->setPalette(phonePalette(*phoneTheme_));
    // The stretches on both sides keep the phone at its own size and centred as the area widens.
    centring->addStretch(1);
    centring->addWidget(phone);
    centring->addStretch(1);
    row->addWidget(phoneArea, 1);

    header_ = new PhoneHeader(phone);
    phone->layout()->addWidget(header_);

    formScroll_ = new QScrollArea(phone);
    formScroll_->setObjectName(QStringLiteral("phoneForm"));
    formScroll_->setFrameShape(QFrame::NoFrame);
    formScroll_->setWidgetResizable(true);
    applyDesktopScrollBehavior(formScroll_, ScrollDragStart::besideInputs);
    form_ = new QWidget(formScroll_);
    auto* formLayout = new QVBoxLayout(form_);
    formLayout->setContentsMargins(16, 16, 16, 16);
    formLayout->setSpacing(14);
    description_ = new QLabel(form_);
    description_->setObjectName(QStringLiteral("templateDescription"));
    description_->setTextFormat(Qt::PlainText);
    description_->setWordWrap(true);
    setPixelFont(description_, 14);
    setTextColor(description_, phoneTheme_->scheme.onSurfaceVariant);
    // Stays hidden until refresh() finds a non-empty description.
    description_->hide();
    formLayout->addWidget(description_);
    // The stretch stays last; buildForm inserts the cards before it, so they pack at the top.
    formLayout->addStretch(1);
    formScroll_->setWidget(form_);
    phone->layout()->addWidget(formScroll_);

    auto* footer = new QWidget(phone);
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(16, 10, 16, 16);
    auto* save = new QPushButton(QStringLiteral("Save Test Feature"), footer);
    save->setObjectName(QStringLiteral("saveTestFeature"));
    save->setIcon(buttonIcon(Icon::save, IconStyle::filled, phoneTheme_->scheme.onPrimary, 18));
    save->setStyleSheet(filledButtonStyle(*phoneTheme_));
    save->setCursor(Qt::PointingHandCursor);
    // Saving a test feature is only shown; the preview keeps nothing.
    footerRow->addWidget(save);
    phone->layout()->addWidget(footer);

    // Clicking a field in the debugger goes through selectField, just as selecting it in the form
    // does.
    debugger_ = new RuleDebugPanel([this](const QString& fieldId) { selectField(fieldId); }, body);
    row->addWidget(debugger_);
    return body;
}

void LiveConditionalPreviewScreen::resetValues()
{
    session_.resetValues(controller_.templateModel().get());
    refresh();
}

void LiveConditionalPreviewScreen::setValue(const QString& fieldId, const QString& value)
{
    session_.setValue(fieldId, value);
    refresh();
}

void LiveConditionalPreviewScreen::selectField(const QString& fieldId)
{
    session_.selectField(fieldId);
    refresh();
}

void LiveConditionalPreviewScreen::toggleDebugger()
{
    session_.toggleDebugger();
    refresh();
}

bool LiveConditionalPreviewScreen::formMatches(const TemplateFeatureModel* feature) const
{
    // A null feature counts as zero sections, so it matches only an empty card list.
    const size_t count = feature != nullptr ? feature->sections.size() : 0;
    if (count != sections_.size())
        return false;
    for (size_t i = 0; i < count; ++i) {
        const TemplateSectionPtr& section = feature->sections[i];
        const LiveSection* card = sections_[i];
        // Cards are compared by the section and field objects they were built for, and each
        // widget's built type is compared with the field's current type. A field whose type
        // changed therefore fails the check and forces a rebuild, while changed values or rule
        // states do not.
        if (card->section() != section || card->fields().size() != section->fields.size())
            return false;
        for (size_t j = 0; j < section->fields.size(); ++j) {
            const InteractiveField* widget = card->fields()[j];
            if (widget->field() != section->fields[j] || widget->builtType() != section->fields[j]->type)
                return false;
        }
    }
    return true;
}

void LiveConditionalPreviewScreen::buildForm(const TemplateFeatureModel* feature)
{
    // Every card is deleted and none is reused, which is why refresh() calls this only when
    // formMatches fails.
    for (LiveSection* card : sections_)
        delete card;
    sections_.clear();
    if (feature == nullptr)
        return;
    FieldCallbacks callbacks;
    // Each callback goes through a member that refreshes, so typing, selecting or picking a date
    // re-evaluates the rules at once.
    callbacks.setValue = [this](const QString& fieldId, const QString& value) { setValue(fieldId, value); };
    callbacks.select = [this](const QString& fieldId) { selectField(fieldId); };
    callbacks.pickDate = [this](const QString& fieldId) { openDatePicker(fieldId); };
    auto* layout = static_cast<QVBoxLayout*>(form_->layout());
    sections_.reserve(feature->sections.size());
    for (const TemplateSectionPtr& section : feature->sections) {
        auto* card = new LiveSection(section, phoneTheme_, callbacks, form_);
        // Before the stretch that closes the list.
        layout->insertWidget(layout->count() - 1, card);
        sections_.push_back(card);
    }
}

void LiveConditionalPreviewScreen::refresh()
{
    const TemplateModelPtr& model = controller_.templateModel();
    const bool hasTemplate = model != nullptr;
    resetButton_->setVisible(hasTemplate);
    debuggerButton_->setVisible(hasTemplate);
    backButton_->setVisible(hasTemplate);
    if (!hasTemplate) {
        title_->setText(QStringLiteral("Preview"));
        // The states are cleared and the cards removed, so nothing of the previous template stays
        // on the page.
        states_ = PreviewFieldStateMap();
        buildForm(nullptr);
        pages_->setCurrentIndex(0);
        return;
    }
    pages_->setCurrentIndex(1);
    title_->setText(QStringLiteral("Live Preview \u2014 ") + model->title);

    // The plan is rebuilt after a notification has reset it, or when the controller holds a
    // different model object from the one the plan was built from.
    if (!plan_ || planModel_ != model.get()) {
        plan_.emplace(*model);
        planModel_ = model.get();
    }
    states_ = plan_->evaluate(session_.values());
    const TemplateFeaturePtr feature = model->peekActiveFeature();
    if (!formMatches(feature.get()))
        buildForm(feature.get());

    // With no active feature, no cards are built and the header names a point feature.
    const TemplateGeometryType geometry = feature ? feature->geometryType : TemplateGeometryType::point;
    header_->showTemplate(model->title, label(geometry) + QStringLiteral(" feature"));
    // Compared first, so the label is changed only when the description changed; an empty
    // description hides it.
    if (description_->text() != model->description) {
        description_->setText(model->description);
        description_->setVisible(!model->description.isEmpty());
    }
    for (LiveSection* card : sections_)
        card->showStates(states_, session_);

    const bool showDebugger = session_.showDebugger();
    // The icon is redrawn only when the toggle differs from what debuggerIconShown_ records as
    // last drawn.
    if (debuggerIconShown_ != showDebugger)
        showDebuggerButton();
    debugger_->setVisible(showDebugger);
    // The inspection is computed only while the debugger is visible.
    if (showDebugger)
        debugger_->showInspection(LivePreviewSession::fieldsOf(feature.get()), states_, session_);
}

void LiveConditionalPreviewScreen::openDatePicker(const QString& fieldId)
{
    auto* dialog = new ModalDialog(this, QStringLiteral("Select date"), true);
    dialog->setObjectName(QStringLiteral("datePicker"));
    // Built inside the dialog, so its week starts as the window's locale says before a day
    // is selected; a later change of the first day leaves the highlight on the old cell.
    auto* calendar = new QCalendarWidget(dialog);
    calendar->setObjectName(QStringLiteral("calendar"));
    calendar->setLocale(locale());
    calendar->setFirstDayOfWeek(locale().firstDayOfWeek());
    calendar->setDateRange(LivePreviewSession::kFirstPickableDate, LivePreviewSession::kLastPickableDate);
    // Today is clamped into the pickable range; e.g. if today is past kLastPickableDate, the
    // calendar starts on that last date.
    calendar->setSelectedDate(std::clamp(QDate::currentDate(), LivePreviewSession::kFirstPickableDate,
                                         LivePreviewSession::kLastPickableDate));
    calendar->setGridVisible(false);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    dialog->setContent(calendar);
    dialog->setCardWidth(380);
    // pick holds a QPointer because the calendar belongs to the dialog and may be gone by the time
    // a stored copy of pick runs.
    const QPointer<QCalendarWidget> picked(calendar);
    auto pick = [this, fieldId, picked] {
        if (picked)
            setValue(fieldId, LivePreviewSession::dateValue(picked->selectedDate()));
    };
    dialog->addButton(QStringLiteral("Cancel"));
    dialog->addButton(QStringLiteral("OK"), pick, true);
    // Activating a day by double-click or Enter picks it and closes the dialog, just as OK would;
    // Cancel has no action.
    connect(calendar, &QCalendarWidget::activated, dialog, [dialog, pick] {
        pick();
        dialog->closeDialog();
    });
    dialog->open();
    // Focus goes to the calendar, so the arrow keys move between days at once.
    calendar->setFocus();
}

void LiveConditionalPreviewScreen::applyThemeColours()
{
    const AppTheme& theme = AppTheme::of(this);
    const QColor icon = theme.scheme.onSurfaceVariant;
    // The icons are drawn in the theme's colours, so this runs again on every palette change.
    homeButton_->setIcon(buttonIcon(Icon::home, IconStyle::filled, icon, kAppBarIconSize));
    resetButton_->setIcon(buttonIcon(Icon::reset, IconStyle::regular, icon, kAppBarIconSize));
    showDebuggerButton();
    backButton_->setIcon(buttonIcon(Icon::edit, IconStyle::filled, theme.scheme.primary, 18));
    QPalette palette = backButton_->palette();
    palette.setColor(QPalette::ButtonText, theme.scheme.primary);
    backButton_->setPalette(palette);
}

void LiveConditionalPreviewScreen::showDebuggerButton()
{
    // The icon is filled while the debugger shows and outlined while it is hidden.
    const bool shown = session_.showDebugger();
    debuggerButton_->setToolTip(shown ? QStringLiteral("Hide rule debugger") : QStringLiteral("Show rule debugger"));
    debuggerButton_->setIcon(buttonIcon(Icon::bug, shown ? IconStyle::filled : IconStyle::light,
                                        AppTheme::of(this).scheme.onSurfaceVariant, kAppBarIconSize));
    // Recorded so that refresh() can tell when the icon is out of date.
    debuggerIconShown_ = shown;
}

void LiveConditionalPreviewScreen::changeEvent(QEvent* event)
{
    // A palette change means the theme changed; the null check skips changes that arrive while
    // homeButton_ is null, before buildAppBar has set it.
    if (event->type() == QEvent::PaletteChange && homeButton_ != nullptr)
        applyThemeColours();
    QWidget::changeEvent(event);
}

} // namespace formloom
