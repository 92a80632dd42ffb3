#pragma once
// Reads the features of a layer data file (a JSON object with a "features" list) straight
// from its text: a handler walks each feature's text once and fills its geometry and
// attributes, on all cores over ranges of features, with no document of the text. A feature
// whose content the typed model cannot hold exactly (kept geometry, a repeated key, a list
// as an attribute) is read through a document of its own text, so the result is the same as
// reading the whole text with parseJson and building each feature from it.
#include "core/progress_range.h"
#include "core/text_block.h"
#include "models/map_compiler_models.h"
#include "platform/threads/thread_pool.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace formloom {

class KvxMemoryBudget;

class KvxFeatureReader {
public:
    // Reads `text`; with `simplifyTolerance`, each geometry is simplified for display with
    // it. Throws JsonParseError as parseJson would for the whole text, and
    // OperationCancelledError once `progress` is cancelled. With `budget`, the features and
    // the documents read are taken from it, and KvxBudgetExceeded is thrown once it runs out.
    KvxFeatureReader(QByteArrayView text, std::optional<double> simplifyTolerance, const ProgressRange& progress = {},
                     platform::Executor& executor = platform::ThreadPool::processPool(),
                     KvxMemoryBudget* budget = nullptr);
    // The same for a text handed over, whose pages are given back to the system range by
    // range as soon as its features are made, so that the text and the features do not take
    // their full memory at once. Malformed text is then read again whole from the copy that
    // `reload` gives, for the failure of parseJson.
    KvxFeatureReader(QByteArray text, const std::function<QByteArray()>& reload,
                     std::optional<double> simplifyTolerance, const ProgressRange& progress = {},
                     platform::Executor& executor = platform::ThreadPool::processPool(),
                     KvxMemoryBudget* budget = nullptr);

    // Whether the text is a JSON object (otherwise there are no features).
    bool isObject() const { return isObject_; }
    // The object's "geometryType" as text (jsonValueText), when present and not null.
    const std::optional<QString>& geometryType() const { return geometryType_; }
    // Whether a feature with a geometry has an "id" that is not a number (features then empty).
    bool hasBadId() const { return badId_; }
    // The features with a geometry object, in order; a feature without a numeric id gets its
    // position among them, counted from 1.
    std::vector<MapFeaturePointer> takeFeatures() { return std::move(features_); }

private:
    friend class KvxFeatureStream;
    KvxFeatureReader() = default;

    // Reads `text`; the whole pages of its features' ranges are given back once read when
    // `releasable` (its writable bytes) is set.
    void read(QByteArrayView text, char* releasable, const std::function<QByteArray()>& reload,
              std::optional<double> simplifyTolerance, const ProgressRange& progress, platform::Executor& executor,
              KvxMemoryBudget* budget);

    bool isObject_ = false;
    bool badId_ = false;
    std::optional<QString> geometryType_;
    std::vector<MapFeaturePointer> features_;
};

// Reads a layer data file's features from its text as it arrives in pieces (a package
// member as it inflates): complete runs of up to a megabyte of the features list are read on
// other cores while the next pieces arrive, and the pages of the text before the runs still
// to read are given back, so the whole text is never held. It takes the plain form only: an object whose "features" list
// holds objects or lists. On anything else, and on malformed text, it gives nothing, and the
// text is to be read whole by KvxFeatureReader, which gives the failure of parseJson; what it
// does give is what KvxFeatureReader gives for the whole text.
class KvxFeatureStream {
public:
    // `expectedText` is the size the whole text is said to have, which sizes the runs. With
    // `budget`, the text held and the features made are taken from it; once it runs out the
    // stream takes no more, and throwIfRefused says so.
    KvxFeatureStream(std::optional<double> simplifyTolerance, std::size_t expectedText,
                     platform::Executor& executor = platform::ThreadPool::processPool(),
                     KvxMemoryBudget* budget = nullptr);
    // Waits for the runs still being read.
    ~KvxFeatureStream();
    KvxFeatureStream(const KvxFeatureStream&) = delete;
    KvxFeatureStream& operator=(const KvxFeatureStream&) = delete;

    // Takes the next piece of the text; false once the text cannot be read this way. A piece
    // that lies in `block` right after the last one is read there, where it stays as long as
    // the runs holding it do; any other is copied into a block of the stream's own.
    bool add(std::string_view piece, const std::shared_ptr<TextBlock>& block = nullptr);
    // After the last piece: the features of the whole text, or nothing when it is to be read whole.
    std::optional<KvxFeatureReader> finish();
    // Throws the KvxBudgetExceeded that stopped the stream, if one did.
    void throwIfRefused();

private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace formloom
