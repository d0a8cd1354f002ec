/*
 * Walks the catalogue of API routes once to check its form, paths without a leading slash or query
 * and methods limited to GET or POST, and sorts the paths into sets on the way. The sets are then
 * held against known totals and entries.
 */
#include "net/APIPaths.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace drovel;

TEST(PathCatalogue, HoldsEveryPathOnceWithItsMethodAndRoad)
{
    QSet<QString> operationPaths;
    QStringList gets;
    QSet<QPair<QString, int>> roads;
    for (const api::Route &route : api::catalogue()) {
        EXPECT_FALSE(route.path.startsWith('/')) << route.path.toStdString();
        EXPECT_FALSE(route.path.contains('?')) << route.path.toStdString();
        // Uniqueness is by path and road together, because one path may be listed under several
        // roads.
        EXPECT_FALSE(roads.contains({route.path, int(route.road)})) << "listed twice: " << route.path.toStdString();
        roads.insert({route.path, int(route.road)});
        if (route.road == api::Road::sendRequest)
            operationPaths.insert(route.path);
        if (route.method == "GET")
            gets << route.path;
        else
            EXPECT_EQ(route.method, "POST");
    }
    // This total has to change with each path added to or removed from the sendRequest road. The
    // GET list below also depends on catalogue order.
    EXPECT_EQ(operationPaths.size(), 66);
    EXPECT_EQ(gets, (QStringList{"ostrel/get_app_translations", "ostrel/get_languages"}));
    for (const QString &path : {api::changeJobStatus, api::deleteTaskDetail, api::editProfileInformation2})
        EXPECT_TRUE(operationPaths.contains(path)) << "also sent by the request operation";
    EXPECT_TRUE(roads.contains({api::updateOfflineData, int(api::Road::updateOfflineData)}));
    EXPECT_TRUE(roads.contains({api::updateCustomFields, int(api::Road::multipartSync)}));
}
