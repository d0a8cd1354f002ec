#pragma once
#include "PlatformSim.h"

#include <QList>
#include <QString>
#include <mutex>
#include <optional>

namespace drovel::sim {

// What the stand-in's face-comparison service answers: the similarity of the two faces a test sets,
// or no match. Requests must be signed with the test credentials below.
class SimFaceCompare {
public:
    // Test credentials of the stand-in only; they protect nothing.
    static const QString accessKeyId;
    static const QString secretKey;
    static constexpr double defaultSimilarity = 99.0;
    // The service's own threshold when the request sets none.
    static constexpr double defaultThreshold = 80.0;

    // std::nullopt: the faces do not match at all.
    void setSimilarity(std::optional<double> similarity);
    std::optional<double> similarity() const;

private:
    mutable std::mutex m_mutex;
    std::optional<double> m_similarity = defaultSimilarity;
};

// The service's path, "rekognition" (POST), beside the API on the same port.
QList<PlatformSim::Route> faceCompareRoutes(const PlatformSim &sim);

} // namespace drovel::sim
