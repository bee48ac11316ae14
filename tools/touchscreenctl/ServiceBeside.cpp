/*
 * Reads each feature twice, once through the library in this process and once through the running
 * service, and prints both answers on one line. Readings that differ add a finding with a likely
 * cause and make the result 1. Without a service nothing is compared.
 */
#include "ServiceBeside.h"

#include <cstdio>

#include "Commands.h"
#include "Escape.h"
#include "ServiceConnection.h"

namespace touchscreenctl {

namespace {

constexpr char kZoneFailure[] = "fail to getEdgeGridZone";

// The tool learns of a failed zone read from the HAL's log line, which a
// service logs in its own process: its failure text stands for it here.
Reading servedReading(ITouchscreen& service, Feature feature) {
    // With no error logged in this process, a failed zone read arrives here with code 0; lowering
    // the code makes ok() false, so it is reported as unreadable.
    Reading reading = readFeature(service, feature);
    if (feature == Feature::kEdgeGridZone && reading.text == kZoneFailure) {
        reading.code = kCodeUnreadable;
    }
    return reading;
}

std::string answer(const Reading& reading) {
    std::string text = meaning(reading) + " (code " + std::to_string(reading.code) + ")";
    if (reading.feature == Feature::kEdgeGridZone && reading.ok()) {
        text += " " + quoted(reading.text);
    }
    return text;
}

bool same(const Reading& a, const Reading& b) {
    // Apart from the zone the text stays empty on both sides, so there the code alone decides.
    return a.code == b.code && a.text == b.text;
}

std::string why(const Reading& tool, const Reading& service) {
    // Code 2 here against -2 from the service points to access rights. The opposite case, or two
    // different values, gets the general answer below.
    if (tool.ok() && !service.ok()) {
        return std::string("the service cannot read ") + nodePath(tool.feature) +
               ": the node's owner or mode for the service's user (the .rc's chown and chmod "
               "lines), or SELinux for its domain (genfs_contexts; avc: denied in logcat)";
    }
    return "the service reads the node otherwise: another library, or a node that changed";
}

}  // namespace

int showServiceBeside(ITouchscreen& library, const std::string& instance) {
    std::string error;
    ::android::sp<ITouchscreen> service = connectService(instance, &error);
    if (service == nullptr) {
        (void)fflush(stdout);
        fail(error);
        return 1;
    }
    int differences = 0;
    printf("\nthrough the service ITouchscreen/%s, beside what the tool reads:\n", instance.c_str());
    for (int i = 0; i < kFeatureCount; ++i) {
        Feature feature = static_cast<Feature>(i);
        // Both reads clear and use the same kept failure, so the first must be complete before the
        // second starts.
        Reading tool = readFeature(library, feature);
        Reading served = servedReading(*service, feature);
        printf("  %s: tool %s, service %s\n", featureName(feature), answer(tool).c_str(),
               answer(served).c_str());
        if (!same(tool, served)) {
            ++differences;
            printf("    finding: %s\n", why(tool, served).c_str());
        }
    }
    return differences == 0 ? 0 : 1;
}

}  // namespace touchscreenctl
