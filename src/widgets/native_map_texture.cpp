/*
 * Shows one of three pages in a stacked layout: a white page with a centred spinner, a white page
 * with the failure text, and the renderer's texture view, which is created only once a texture id
 * is known. The NativeMapTextureState holds the inputs and the renderer's progress, and it calls
 * showState through the callback given at construction whenever it changes. setInputs only
 * forwards new inputs to that state.
 */
#include "widgets/native_map_texture.h"

#include "platform/textures/texture_view.h"
#include "widgets/progress_spinner.h"

#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace formloom {

namespace {

// The area behind the spinner and the failure is white whatever the theme, as the texture's
// own background is.
const QColor kBackground = Qt::white;
const QColor kSpinnerColor(0x2E, 0x7D, 0x32);
const QColor kFailureTextColor(0x1F, 0x29, 0x37);
constexpr int kSpinnerDiameter = 36;
constexpr double kSpinnerStroke = 2.0;
constexpr int kFailureTextPixels = 12;
constexpr int kFailureMargin = 16;

// Because autoFillBackground is on, the page paints its own kBackground; without it the parent's
// colour would show through.
QWidget* whitePage(QWidget* parent)
{
    auto* page = new QWidget(parent);
    page->setAutoFillBackground(true);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, kBackground);
    page->setPalette(palette);
    return page;
}

} // namespace

NativeMapTexture::NativeMapTexture(std::shared_ptr<NativeMapRendererService> service,
                                   platform::TextureRegistrar& textures, const NativeMapTextureInputs& inputs,
                                   QWidget* parent, OneShotTimer::Factory timers)
    : QWidget(parent), textures_(textures), stack_(new QStackedLayout(this))
{
    stack_->setContentsMargins(0, 0, 0, 0);

    QWidget* spinnerPage = whitePage(this);
    auto* spinnerLayout = new QVBoxLayout(spinnerPage);
    spinner_ = new ProgressSpinner(kSpinnerColor, kSpinnerDiameter, spinnerPage);
    spinner_->setStrokeWidth(kSpinnerStroke);
    spinnerLayout->addWidget(spinner_, 0, Qt::AlignCenter);
    // The spinner page is added first, so it is the stack's current page until showState picks
    // another.
    stack_->addWidget(spinnerPage);

    QWidget* failurePage = whitePage(this);
    auto* failureLayout = new QVBoxLayout(failurePage);
    failure_ = new QLabel(failurePage);
    // The failure's message may quote a path or a layer name.
    failure_->setTextFormat(Qt::PlainText);
    failure_->setAlignment(Qt::AlignCenter);
    failure_->setWordWrap(true);
    QFont font = failure_->font();
    font.setPixelSize(kFailureTextPixels);
    failure_->setFont(font);
    QPalette palette = failure_->palette();
    palette.setColor(QPalette::WindowText, kFailureTextColor);
    failure_->setPalette(palette);
    // The label fills the page, so its lines use the page's width and stay centred in it.
    failureLayout->setContentsMargins(kFailureMargin, kFailureMargin, kFailureMargin, kFailureMargin);
    failureLayout->addWidget(failure_);
    stack_->addWidget(failurePage);

    state_ = std::make_unique<NativeMapTextureState>(
        std::move(service), inputs, [this]() { showState(); }, std::move(timers));
    showState();
}

NativeMapTexture::~NativeMapTexture() = default;

void NativeMapTexture::setInputs(const NativeMapTextureInputs& inputs)
{
    state_->update(inputs);
}

void NativeMapTexture::showState()
{
    // Called from the state's constructor too, before state_ is set.
    const NativeMapTextureState* state = state_.get();
    if (!state)
        return;
    // A failure is checked before the texture id, so a failure after the texture has appeared
    // switches back to the message page.
    if (state->failure()) {
        failure_->setText(state->failureText());
        // The label and the spinner each sit on their own page, so parentWidget gives the page to
        // select in the stack.
        stack_->setCurrentWidget(failure_->parentWidget());
        return;
    }
    if (!state->textureId()) {
        stack_->setCurrentWidget(spinner_->parentWidget());
        return;
    }
    // The texture view is made once, with the first id known, added as the third page and reused
    // on every later call.
    if (!textureView_) {
        textureView_ = new platform::TextureView(textures_, *state->textureId(), this);
        stack_->addWidget(textureView_);
    }
    stack_->setCurrentWidget(textureView_);
}

} // namespace formloom
