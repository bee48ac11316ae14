#pragma once

#include <cstddef>
#include <string>

#include "FeatureTable.h"

namespace touchpanel {

// The driver's nodes: a row of the library's feature table each, with the
// row's index. The names are the panel's own, for those its tests name.
enum class Node { kGesture, kBigPalm, kEdgeInhibition, kPen, kGridZone };

constexpr size_t kNodeCount = ::vendor::orvane::hardware::touchscreen::features::kFeatureCount;

// The most text the grid-zone node keeps; a longer write is refused. Well
// beyond the 64 bytes a reader takes, so that truncation is the reader's.
constexpr size_t kGridZoneBound = 256;

// The node's file name under proc/, e.g. "game_mode".
const char* nodeName(Node node);
// Finds a node by file name; false when there is none of that name.
bool nodeByName(const std::string& name, Node* node);

// The text a node reads back before anything is written: the gesture
// "disable\n", big palm and edge inhibition "0\n", the pen "0,0" and an
// empty zone.
std::string initialText(Node node);

// Applies one write as the driver's write handler does: the whole buffer is
// the new value, whatever the offset. Returns 0 and sets |text| to what the
// node now reads back, or EINVAL (leaving |text| alone) for input the driver
// does not take.
int acceptWrite(Node node, const std::string& data, std::string* text);

}  // namespace touchpanel
