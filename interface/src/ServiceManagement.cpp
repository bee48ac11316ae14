// Host stand-in for the service manager's lookup: the VINTF manifest read
// from its files, and the instances it declares served by the passthrough
// loader. The manifest is read on every call, as it is small and a test may
// point the variable elsewhere between calls.
#define LOG_TAG "HidlServiceManagement"

#include <dirent.h>
#include <hidl/HostTransport.h>
#include <hidl/ServiceManagement.h>
#include <log/log.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "DeclaredTransport.h"

namespace android::hardware {

namespace {

using ::android::hidl::base::V1_0::IBase;

constexpr char kManifestVariable[] = "HIDL_VINTF_MANIFEST";
constexpr char kDefaultManifest[] = "/vendor/etc/vintf/manifest";

std::string manifestPath() {
    const char* path = getenv(kManifestVariable);
    return path != nullptr && path[0] != '\0' ? path : kDefaultManifest;
}

// The manifest's files: the one named, or each .xml of the folder named.
std::vector<std::string> manifestFiles(const std::string& path) {
    // No line for a missing manifest: on a device the service manager reads
    // it, and the caller learns only that nothing is declared.
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return {};
    if (!S_ISDIR(info.st_mode)) return {path};
    std::vector<std::string> files;
    DIR* dir = opendir(path.c_str());
    if (dir == nullptr) return files;
    while (const dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".xml") == 0) {
            files.push_back(path + "/" + name);
        }
    }
    closedir(dir);
    std::sort(files.begin(), files.end());
    return files;
}

std::string withoutComments(std::string xml) {
    for (size_t start = xml.find("<!--"); start != std::string::npos; start = xml.find("<!--")) {
        size_t end = xml.find("-->", start);
        xml.erase(start, end == std::string::npos ? std::string::npos : end + 3 - start);
    }
    return xml;
}

struct Element {
    std::string attributes;  // the start tag's text after the name
    std::string content;
};

// The elements <tag>...</tag> of |xml| in order; none of the manifest's
// elements that this reads nests in one of its own kind.
std::vector<Element> elements(const std::string& xml, const std::string& tag) {
    std::vector<Element> found;
    const std::string open = "<" + tag;
    const std::string close = "</" + tag + ">";
    for (size_t at = xml.find(open); at != std::string::npos; at = xml.find(open, at + 1)) {
        size_t nameEnd = at + open.size();
        if (nameEnd >= xml.size() || (xml[nameEnd] != '>' && !isspace(xml[nameEnd]))) continue;
        size_t startEnd = xml.find('>', nameEnd);
        size_t end = xml.find(close, startEnd);
        if (startEnd == std::string::npos || end == std::string::npos) break;
        found.push_back({xml.substr(nameEnd, startEnd - nameEnd),
                         xml.substr(startEnd + 1, end - startEnd - 1)});
        at = end;
    }
    return found;
}

std::string trimmed(const std::string& text) {
    size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t\r\n") + 1 - first);
}

std::vector<std::string> texts(const std::string& xml, const std::string& tag) {
    std::vector<std::string> values;
    for (const Element& element : elements(xml, tag)) values.push_back(trimmed(element.content));
    return values;
}

// A <hal> is HIDL's unless its format says otherwise.
bool isHidl(const Element& hal) {
    const std::string& attributes = hal.attributes;
    size_t format = attributes.find("format=");
    if (format == std::string::npos) return true;
    std::string value = attributes.substr(format + strlen("format="), strlen("'hidl'"));
    return value == "\"hidl\"" || value == "'hidl'";
}

// An instance the manifest declares, "pkg@1.2::IFoo/default", and how it is
// reached: "hwbinder" (the default) or "passthrough".
struct Declared {
    std::string name;
    std::string transport;
};

// Each instance that |hal| declares.
void addDeclared(const Element& hal, std::vector<Declared>* declared) {
    std::string rest = hal.content;
    std::vector<Element> interfaces = elements(rest, "interface");
    const std::string interfaceEnd = "</interface>";
    for (size_t at = rest.find("<interface"); at != std::string::npos;
         at = rest.find("<interface")) {
        size_t end = rest.find(interfaceEnd, at);
        rest.erase(at, end == std::string::npos ? end : end + interfaceEnd.size() - at);
    }
    std::vector<std::string> names = texts(rest, "name");
    if (names.empty()) return;
    std::vector<std::string> transports = texts(rest, "transport");
    const std::string transport = transports.empty() ? "hwbinder" : transports[0];
    for (const std::string& version : texts(rest, "version")) {
        for (const Element& interface : interfaces) {
            std::vector<std::string> interfaceNames = texts(interface.content, "name");
            if (interfaceNames.empty()) continue;
            for (const std::string& instance : texts(interface.content, "instance")) {
                declared->push_back(
                        {names[0] + "@" + version + "::" + interfaceNames[0] + "/" + instance,
                         transport});
            }
        }
    }
    // The short form: <fqname>@1.0::IFoo/default</fqname>.
    for (const std::string& fqname : texts(rest, "fqname")) {
        declared->push_back({names[0] + fqname, transport});
    }
}

std::vector<Declared> declaredInstances() {
    std::vector<Declared> declared;
    for (const std::string& file : manifestFiles(manifestPath())) {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        std::string xml = withoutComments(text.str());
        for (const Element& manifest : elements(xml, "manifest")) {
            for (const Element& hal : elements(manifest.content, "hal")) {
                if (isHidl(hal)) addDeclared(hal, &declared);
            }
        }
    }
    return declared;
}

struct FqInstance {
    std::string package;
    int major = -1;
    int minor = -1;
    std::string interfaceName;
    std::string instance;  // empty for a descriptor
};

// "pkg@1.0::IFoo" or "pkg@1.0::IFoo/instance".
bool parse(const std::string& text, FqInstance* fq) {
    size_t at = text.find('@');
    size_t colons = text.find("::", at == std::string::npos ? 0 : at);
    if (at == std::string::npos || at == 0 || colons == std::string::npos) return false;
    fq->package = text.substr(0, at);
    if (sscanf(text.c_str() + at + 1, "%d.%d", &fq->major, &fq->minor) != 2) return false;
    std::string name = text.substr(colons + 2);
    size_t slash = name.find('/');
    fq->interfaceName = name.substr(0, slash);
    fq->instance = slash == std::string::npos ? "" : name.substr(slash + 1);
    return !fq->interfaceName.empty();
}

// A later minor version of an interface still serves the earlier ones.
bool serves(const FqInstance& declared, const FqInstance& asked) {
    return declared.package == asked.package && declared.major == asked.major &&
           declared.minor >= asked.minor && declared.interfaceName == asked.interfaceName;
}

// The declarations of |descriptor|'s instances; |instance| empty for all.
std::vector<std::pair<std::string, std::string>> declaredFor(const std::string& descriptor,
                                                             const std::string& instance) {
    FqInstance asked;
    if (!parse(descriptor, &asked)) return {};
    std::vector<std::pair<std::string, std::string>> found;
    for (const Declared& entry : declaredInstances()) {
        FqInstance declared;
        if (parse(entry.name, &declared) && !declared.instance.empty() && serves(declared, asked) &&
            (instance.empty() || declared.instance == instance)) {
            found.emplace_back(declared.instance, entry.transport);
        }
    }
    return found;
}

}  // namespace

std::vector<std::string> getAllHalInstanceNames(const std::string& descriptor) {
    std::vector<std::string> instances;
    for (const auto& [instance, transport] : declaredFor(descriptor, "")) {
        instances.push_back(instance);
    }
    std::sort(instances.begin(), instances.end());
    instances.erase(std::unique(instances.begin(), instances.end()), instances.end());
    return instances;
}

namespace details {

std::string declaredTransport(const std::string& descriptor, const std::string& instance) {
    auto declared = declaredFor(descriptor, instance);
    return declared.empty() ? "" : declared[0].second;
}

namespace {

// How often a waiting getService() looks again; the platform's is woken by
// the registration itself, so a service that comes up is found at once.
constexpr auto kLookAgain = std::chrono::milliseconds(50);
constexpr auto kTryingAgainLine = std::chrono::seconds(1);

// The hwbinder instance, waited for with |retry|.
sp<IBase> registeredService(const std::string& descriptor, const std::string& instance, bool retry) {
    auto lastLine = std::chrono::steady_clock::now();
    for (;;) {
        sp<IBase> service = connectHostService(descriptor, instance);
        if (service != nullptr || !retry || !hasHostServiceManager()) return service;
        std::this_thread::sleep_for(kLookAgain);
        if (std::chrono::steady_clock::now() - lastLine >= kTryingAgainLine) {
            ALOGI("getService: Trying again for %s/%s...", descriptor.c_str(), instance.c_str());
            lastLine = std::chrono::steady_clock::now();
        }
    }
}

}  // namespace

// As the platform's: a stub, and an instance the manifest declares
// passthrough, is loaded into the caller; a hwbinder one is the service's,
// reached in its own process.
sp<IBase> getRawServiceInternal(const std::string& descriptor, const std::string& instance,
                                FetchCall callFetch, bool retry, bool getStub) {
    if (!getStub) {
        const std::string transport = declaredTransport(descriptor, instance);
        if (transport.empty()) return nullptr;
        if (transport != "passthrough") return registeredService(descriptor, instance, retry);
    }
    status_t status = OK;
    return getPassthroughServiceImplementation(descriptor, descriptor, callFetch, instance, &status);
}

}  // namespace details

}  // namespace android::hardware
