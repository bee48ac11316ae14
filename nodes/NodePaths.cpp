#include "NodePaths.h"

namespace vendor::orvane::hardware::touchscreen::V1_0::implementation {

using features::FeatureId;
using features::featureRow;

const char* GESTURE_PATH = featureRow(FeatureId::kDoubleGesture).node;
const char* BIGPALM_PATH = featureRow(FeatureId::kBigPalm).node;
const char* EDGE_INHIBITION_PATH = featureRow(FeatureId::kEdgeInhibition).node;
const char* PENMODE_PATH = featureRow(FeatureId::kPen).node;
const char* EDGE_GRIDZONE_PATH = featureRow(FeatureId::kEdgeGridZone).node;

}  // namespace vendor::orvane::hardware::touchscreen::V1_0::implementation
