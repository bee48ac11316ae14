/*
 * Translates between the words of the command line, the HAL's calls and the tool's output, with a
 * shared table of feature rows supplying names, nodes, kinds and methods. To set, a name is looked
 * up, its value parsed into a Setting, and the Setting sent through the method that the row's kind
 * selects. To read, a Reading is filled from the HAL and then worded as a line or a JSON object.
 * Why a call failed is not returned but left in the HAL log's failure state, so that state has to
 * be cleared before a call whose failure will be looked up.
 */
#include "Features.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "Escape.h"
#include "HalLog.h"

namespace touchscreenctl {

namespace {

using ::android::hardware::hidl_string;
using ::android::hardware::Return;

using ::vendor::orvane::hardware::touchscreen::features::FeatureKind;
using ::vendor::orvane::hardware::touchscreen::features::featureRow;
using ::vendor::orvane::hardware::touchscreen::features::FeatureRow;
using ::vendor::orvane::hardware::touchscreen::features::kFeatureRows;

constexpr int32_t kPenTypeB = 0;
constexpr int32_t kPenTypeC = 1;

// Takes a whole decimal number with an optional sign, and leaves |value| alone on false.
bool parseInt32(const std::string& text, int32_t* value) {
    if (text.empty()) return false;
    // strtoll sets errno only on failure, so an old ERANGE would otherwise reject a good number.
    errno = 0;
    char* end = nullptr;
    long long parsed = strtoll(text.c_str(), &end, 10);
    // Parsing in long long lets 2147483648 be seen as out of range instead of wrapping when
    // narrowed. "12x" stops at 'x' and fails, as does a lone "-", where nothing is converted and
    // |end| stays at the start.
    if (*end != '\0' || errno == ERANGE || parsed < INT32_MIN || parsed > INT32_MAX) return false;
    // strtoll skips leading blanks, which no integer on a command line has.
    if (text[0] != '-' && text[0] != '+' && (text[0] < '0' || text[0] > '9')) return false;
    *value = static_cast<int32_t>(parsed);
    return true;
}

// The words for a getter's code; |on| names state 1 of a two-state feature.
std::string codeWords(int32_t code, bool twoState) {
    // The two failure codes are tested first, so they get the same words for either sort of
    // feature. After them, code 3 reads "unexpected" for a two-state feature and "state 3" for
    // another.
    if (code == kCodeUnreadable) return "unreadable";
    if (code == kCodeUnrecognised) return "unrecognised";
    if (twoState) return code == 1 ? "on" : code == 0 ? "off" : "unexpected";
    return "state " + std::to_string(code);
}

constexpr char kTransportFailure[] =
        "the call failed in transport: the service died or is not answering";

// Through the service a call can fail in transport (the service died), and
// taking the value of such a result aborts the process: it then answers as a
// failed node operation does, with the reason kept as the HAL's failure.
template <typename T>
T valueOf(Return<T>&& result, T failed) {
    // Notes the reason before the result is reduced to |failed|, which alone can't tell a dead
    // service from a failed node.
    if (!result.isOk()) noteCallFailure(kTransportFailure);
    return result.withDefault(failed);
}

int32_t readCode(ITouchscreen& hal, Feature feature) {
    const auto getState = featureRow(feature).methods.getState;
    // A row without an integer getter answers as unreadable, with no call made and no failure
    // noted.
    if (getState == nullptr) return kCodeUnreadable;
    return valueOf(getState(hal), kCodeUnreadable);
}

// Whether the getter's codes 1 and 0 mean on and off.
bool twoState(FeatureKind kind) {
    return kind == FeatureKind::kOnOffText || kind == FeatureKind::kPen;
}

}  // namespace

const std::string& featureList() {
    // Built on the first call and kept for the life of the process, so the reference returned
    // stays valid.
    static const std::string kList = [] {
        std::string list;
        for (const FeatureRow& row : kFeatureRows) {
            list += (list.empty() ? "" : ", ") + std::string(row.name);
        }
        return list;
    }();
    return kList;
}

const char* featureName(Feature feature) {
    return featureRow(feature).name;
}

const char* valueSyntax(Feature feature) {
    switch (featureRow(feature).kind) {
        case FeatureKind::kOnOffText:
            return "on or off";
        case FeatureKind::kStates:
            return "a 32-bit integer";
        case FeatureKind::kPen:
            return "off, b or c";
        case FeatureKind::kText:
            return "any text";
    }
    // Reached only by a kind outside the cases above; with no default, the compiler can warn when
    // a new kind is not handled.
    return "?";
}

const char* nodePath(Feature feature) {
    return featureRow(feature).node;
}

// An on/off feature is left out although its getter also gives a code. whyUnreadable() relies on
// this to blame a negative number only where the node holds a number.
bool readsInteger(Feature feature) {
    FeatureKind kind = featureRow(feature).kind;
    return kind == FeatureKind::kStates || kind == FeatureKind::kPen;
}

bool featureByName(const std::string& name, Feature* feature) {
    // The index doubles as the Feature's value, so the table's rows must stay in the enum's order.
    // The match is exact and case-sensitive.
    for (int i = 0; i < kFeatureCount; ++i) {
        if (name == kFeatureRows[i].name) {
            *feature = static_cast<Feature>(i);
            return true;
        }
    }
    return false;
}

// Fills only the fields that the feature's kind uses; the others keep what they held. |setting| is
// written even when the value is refused, so it must not be used after false, and |error| is
// written only then.
bool parseSetting(Feature feature, const std::string& value, Setting* setting, std::string* error) {
    setting->feature = feature;
    bool ok = false;
    switch (featureRow(feature).kind) {
        case FeatureKind::kOnOffText:
            ok = value == "on" || value == "off";
            setting->enable = value == "on";
            break;
        case FeatureKind::kStates:
            ok = parseInt32(value, &setting->number);
            break;
        case FeatureKind::kPen:
            ok = value == "off" || value == "b" || value == "c";
            setting->enable = value != "off";
            // "c" gives enable true with number 1, "b" true with 0. "off" also carries 0, since
            // setPen takes a number in either case.
            setting->number = value == "c" ? kPenTypeC : kPenTypeB;
            break;
        case FeatureKind::kText:
            ok = true;
            setting->text = value;
            break;
    }
    if (!ok) {
        *error = std::string(featureName(feature)) + " takes " + valueSyntax(feature) + ", not '" +
                 value + "'";
    }
    return ok;
}

// False covers both a refusal by the HAL and a call lost in transport. The failure state is not
// cleared here: setFeature() does so beforehand, then asks for the reason.
bool applySetting(ITouchscreen& hal, const Setting& setting) {
    const FeatureRow& row = featureRow(setting.feature);
    // The kind picks which method pointer is called, with no null check, so a row needs the setter
    // of its kind.
    switch (row.kind) {
        case FeatureKind::kOnOffText:
            return valueOf(row.methods.setSwitch(hal, setting.enable), false);
        case FeatureKind::kStates:
            return valueOf(row.methods.setState(hal, setting.number), false);
        case FeatureKind::kPen:
            return valueOf(row.methods.setPen(hal, setting.enable, setting.number), false);
        case FeatureKind::kText:
            return valueOf(row.methods.setText(hal, setting.text), false);
    }
    return false;
}

std::string describeSetting(const Setting& setting, const std::string& value) {
    // A zone can be long; a message shows its start and its length.
    constexpr size_t kShown = 64;
    // A zone of 100 bytes shows its first 64, then "... (100 bytes)"; one of exactly 64 is shown
    // whole.
    if (setting.feature == Feature::kEdgeGridZone && value.size() > kShown) {
        return std::string(featureName(setting.feature)) + " to " +
               quoted(value.substr(0, kShown)) + "... (" + std::to_string(value.size()) + " bytes)";
    }
    if (setting.feature == Feature::kEdgeGridZone) {
        return std::string(featureName(setting.feature)) + " to " + quoted(value);
    }
    // Unquoted, since a value that parseSetting() accepted for these features is a fixed word or
    // an integer.
    return std::string(featureName(setting.feature)) + " to " + value;
}

Reading readFeature(ITouchscreen& hal, Feature feature) {
    Reading reading;
    reading.feature = feature;
    // Without this, a failure left by an earlier call would make halFailed() below condemn a good
    // zone read.
    clearHalFailure();
    if (feature != Feature::kEdgeGridZone) {
        reading.code = readCode(hal, feature);
        return reading;
    }
    // The failure text is also a zone a driver may hold: whether the read
    // failed is what the HAL logged, an error line, not what it handed back.
    bool called = false;
    // The callback runs before getText returns, so capturing locals by reference holds. Copying by
    // size keeps bytes after a NUL. If the call never reaches the HAL, |called| stays false.
    Return<void> result = featureRow(feature).methods.getText(hal, [&](const hidl_string& text) {
        reading.text = std::string(text.c_str(), text.size());
        called = true;
    });
    if (!result.isOk()) noteCallFailure(kTransportFailure);
    // The zone's getter yields no code, so 0 is made up here for success. The text is kept even on
    // failure, for the output to show.
    reading.code = called && !halFailed() ? 0 : kCodeUnreadable;
    return reading;
}

std::string meaning(const Reading& reading) {
    if (reading.feature == Feature::kEdgeGridZone) return reading.ok() ? "zone text" : "unreadable";
    return codeWords(reading.code, twoState(featureRow(reading.feature).kind));
}

// Gives for example "NAME: on (code 1)". A zone shows its quoted text in place of a code, after
// "unreadable" if the read failed.
std::string readingLine(const Reading& reading) {
    std::string name = featureName(reading.feature);
    if (reading.feature == Feature::kEdgeGridZone) {
        return name + ": " + (reading.ok() ? "" : "unreadable ") + quoted(reading.text);
    }
    return name + ": " + meaning(reading) + " (code " + std::to_string(reading.code) + ")";
}

std::string readingJson(const Reading& reading) {
    std::string json = "{\"name\": " + jsonString(featureName(reading.feature)) +
                       ", \"node\": " + jsonString(nodePath(reading.feature)) +
                       ", \"code\": " + std::to_string(reading.code) +
                       ", \"meaning\": " + jsonString(meaning(reading));
    // Only the zone has a "text" member, present even when empty or unreadable, so a consumer must
    // check "code" before using it.
    if (reading.feature == Feature::kEdgeGridZone)
        json += ", \"text\": " + jsonString(reading.text);
    return json + "}";
}

}  // namespace touchscreenctl
