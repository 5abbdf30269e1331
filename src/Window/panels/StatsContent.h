#pragma once
// The statistics overlay's table as label/value pairs, from one snapshot and the active video
// stream's details, and the geometry of the input bit-rate sparkline. Pure functions.

#include "PlaybackCore/Media/MediaInfo.h"
#include "PlaybackCore/State/PlaybackSnapshot.h"

#include <QPointF>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace orvanto::panels {

struct StatsLine {
    QString label;
    QString value;
    bool operator==(const StatsLine&) const = default;
};

// The rows shown for `snapshot`, in table order; rows whose condition fails are left out.
// `video`: the active video stream's details, absent when there is none.
std::vector<StatsLine> statsLines(const PlaybackSnapshot& snapshot,
                                  const std::optional<VideoDetails>& video);

// Every label the table can show, in table order.
const std::vector<QString>& statsLabels();

// The sparkline's points in a `size` box, oldest sample at x = 0 and the newest at the right
// edge, the peak at 90 % of the height; empty when there are fewer than two samples or the
// peak is not above 0 (the view then says it is measuring).
std::vector<QPointF> sparklinePoints(const std::vector<std::int64_t>& samples, QSizeF size);

} // namespace orvanto::panels
