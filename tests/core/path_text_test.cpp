/*
 * Checks fileNameOf, withoutSuffix and KvxPackageService::packagePath on typed paths. A name is
 * the text after the last "/" or "\", ".kvx" is stripped or kept regardless of case, and it is
 * appended when the path does not already end with it.
 */
#include "core/path_text.h"

#include "services/kvx_package_service.h"

#include <gtest/gtest.h>

using namespace formloom;

TEST(PathText, FileNamesAndSuffixesOfTypedPaths)
{
    const struct {
        const char* path;
        const char* name;
        const char* withoutKvx;
        const char* package;
    } cases[] = {
        {"/data/roads.kvx", "roads.kvx", "roads", "/data/roads.kvx"},
        {"C:\\maps\\Roads.KVX", "Roads.KVX", "Roads", "C:\\maps\\Roads.KVX"},
        {"/data/mixed\\sep/parcels", "parcels", "parcels", "/data/mixed\\sep/parcels.kvx"},
        {"/data/folder/", "", "", "/data/folder/.kvx"},
        {"plain.kvx.bak", "plain.kvx.bak", "plain.kvx.bak", "plain.kvx.bak.kvx"},
        {"", "", "", ".kvx"},
    };
    for (const auto& c : cases) {
        const QString path = QString::fromUtf8(c.path);
        EXPECT_EQ(fileNameOf(path), QString::fromUtf8(c.name)) << c.path;
        EXPECT_EQ(withoutSuffix(fileNameOf(path), QStringLiteral(".kvx")), QString::fromUtf8(c.withoutKvx)) << c.path;
        EXPECT_EQ(KvxPackageService::packagePath(path), QString::fromUtf8(c.package)) << c.path;
    }
}
