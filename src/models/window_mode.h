#pragma once
// What a window is, read from the argument text its window was created with: the main
// window, or a Data Viewer window that may open a package at start.
#include <QString>
#include <QStringView>

#include <optional>

namespace formloom {

struct WindowMode {
    // The argument of a plain Data Viewer window.
    static inline const QString kDataViewerArgument = QStringLiteral("data-viewer");
    // The start of the argument of a Data Viewer window on a package; the encoded path follows.
    static inline const QString kDataViewerPathPrefix = QStringLiteral("data-viewer|");

    bool isDataViewer = false;
    // The package to open at start: absent for the main window and a plain Data Viewer
    // window, empty for "data-viewer|" alone.
    std::optional<QString> initialPath;

    // The mode of `argument`, compared exactly (case-sensitive, nothing trimmed). A path that
    // is not a valid URI-component encoding gives a Data Viewer window without a package.
    static WindowMode fromArgument(const QString& argument);

    bool operator==(const WindowMode&) const = default;
};

// The argument of a Data Viewer window that opens `path` at start.
QString dataViewerArgument(const QString& path);

// The URI-component encoding of `text`: its UTF-8 bytes, every byte other than an ASCII
// letter, a digit or one of - _ . ! ~ * ' ( ) written as "%" and two upper-case hex digits.
QString encodeUriComponent(const QString& text);
// The text that `encoded` encodes; nullopt when a "%" is not followed by two hex digits or
// the bytes are not valid UTF-8. "+" stays "+".
std::optional<QString> decodeUriComponent(QStringView encoded);

} // namespace formloom
