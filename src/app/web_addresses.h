#pragma once
// The maker's web pages that the program opens. The host is named here and nowhere else.
#include <QString>
#include <QUrl>

namespace formloom::web {

inline const QString kMakerHost = QStringLiteral("www.lumecarta.one");

// The page at `path` ("/support") on the maker's site, always over https.
inline QUrl makerPage(const QString& path)
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(kMakerHost);
    url.setPath(path);
    return url;
}

inline QUrl userGuide()
{
    return makerPage(QStringLiteral("/formloom-guide"));
}
inline QUrl support()
{
    return makerPage(QStringLiteral("/support"));
}

} // namespace formloom::web
