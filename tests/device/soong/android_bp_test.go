package soong

// Loads every Android.bp of the tree into Soong's own test context, as a
// device tree at deviceDir, for arm64 with the vendor image (VNDK) enabled,
// beside stubs of the platform modules they use. The tree must build; each
// fault of the table, applied to the text in memory, must fail with Soong's
// own message.

import (
	"io/ioutil"
	"os"
	"path/filepath"
	"reflect"
	"regexp"
	"sort"
	"strings"
	"testing"
	"unsafe"

	"android/soong/android"
	"android/soong/cc"

	"github.com/google/blueprint/proptools"
)

const deviceDir = "device/orvane/touchscreen"

// The platform modules our files use, declared as the platform declares
// them: liblog is LL-NDK, libhidlbase, libutils, libcutils, libbase and
// libselinux are VNDK; libandroid_runtime is for the system image only; the
// VTS test's defaults and the static libraries they and cc_test add.
const platformModules = `
cc_defaults {
    name: "hidl_defaults",
    cflags: ["-Wall", "-Werror", "-Wextra-semi"],
}

cc_library {
    name: "liblog",
    nocrt: true,
    system_shared_libs: [],
}

llndk_library {
    name: "liblog",
    symbol_file: "",
}

cc_library {
    name: "libhidlbase",
    vendor_available: true,
    vndk: { enabled: true, support_system_process: true },
    nocrt: true,
}

cc_library {
    name: "libutils",
    vendor_available: true,
    vndk: { enabled: true, support_system_process: true },
    nocrt: true,
}

cc_library {
    name: "libcutils",
    vendor_available: true,
    vndk: { enabled: true, support_system_process: true },
    nocrt: true,
}

cc_library {
    name: "libselinux",
    vendor_available: true,
    vndk: { enabled: true },
    nocrt: true,
}

cc_library {
    name: "libandroid_runtime",
    nocrt: true,
}

cc_library {
    name: "libbase",
    vendor_available: true,
    vndk: { enabled: true, support_system_process: true },
    nocrt: true,
}

cc_library_static {
    name: "libgtest",
}

cc_library_static {
    name: "libgtest_main",
}

// Android 11's VTS helpers (test/vts/runners/target/vts_hal_hidl_target),
// which replaced VtsHalHidlTargetTestBase.
cc_library_static {
    name: "VtsHalHidlTestUtils",
}

cc_library_static {
    name: "libhidl-gen-utils",
}

cc_library_headers {
    name: "libhidl_gtest_helper",
}

// What every VTS test of a HIDL HAL builds on, property for property as
// Android 11 has it (test/vts/runners/target/vts_hal_hidl_target): the
// libraries that a device cannot be expected to have linked in statically,
// the rest shared, the gtest printer's headers, and a test configuration that
// runs the test as root.
cc_defaults {
    name: "VtsHalTargetTestDefaults",
    defaults: ["hidl_defaults"],
    static_libs: [
        "VtsHalHidlTestUtils",
        "libhidl-gen-utils",
    ],
    header_libs: ["libhidl_gtest_helper"],
    group_static_libs: true,
    shared_libs: [
        "libbase",
        "libcutils",
        "liblog",
        "libhidlbase",
        "libutils",
    ],
    cflags: ["-O0", "-g"],
    require_root: true,
}

hidl_package_root {
    name: "android.hidl",
    path: "system/libhidl/transport",
}

hidl_interface {
    name: "android.hidl.base@1.0",
    root: "android.hidl",
    srcs: ["system/libhidl/transport/base/1.0/IBase.hal"],
}
`

// The files those stubs name, and those of the modules that cc.TestConfig
// adds for the compiler and the linker.
var platformFiles = []string{
	"system/libhidl/transport/base/1.0/IBase.hal",
	"libc.map.txt",
	"libm.map.txt",
	"libdl.map.txt",
	"prebuilts/ndk/current/sources/cxx-stl/llvm-libc++/libs/libc++_shared.so",
}

func repoRoot(t *testing.T) string {
	t.Helper()
	root, err := filepath.Abs("../../..")
	if err != nil {
		t.Fatal(err)
	}
	return root
}

// Every file of the tree but the git metadata and the build folders, under
// deviceDir; and the list of its Android.bp files.
func readTree(t *testing.T) (map[string][]byte, []string) {
	t.Helper()
	root := repoRoot(t)
	files := map[string][]byte{}
	var blueprints []string
	err := filepath.Walk(root, func(path string, info os.FileInfo, err error) error {
		if err != nil {
			return err
		}
		rel, _ := filepath.Rel(root, path)
		if info.IsDir() {
			if rel == ".git" || strings.HasPrefix(rel, "build") {
				return filepath.SkipDir
			}
			return nil
		}
		text, err := ioutil.ReadFile(path)
		if err != nil {
			return err
		}
		files[filepath.Join(deviceDir, rel)] = text
		if info.Name() == "Android.bp" {
			blueprints = append(blueprints, filepath.Join(deviceDir, rel))
		}
		return nil
	})
	if err != nil {
		t.Fatal(err)
	}
	sort.Strings(blueprints)
	if len(blueprints) == 0 {
		t.Fatalf("no Android.bp under %s", root)
	}
	return files, blueprints
}

// cc.TestConfig lets every source path be missing, so that Soong's own tests
// need not list their files; a device build does not, and neither does this
// test. The switch is unexported, so it is reached by reflection.
func requireSourcesToExist(config android.Config) {
	inner := reflect.ValueOf(config).FieldByName("config").Elem()
	field := inner.FieldByName("testAllowNonExistentPaths")
	reflect.NewAt(field.Type(), unsafe.Pointer(field.UnsafeAddr())).Elem().SetBool(false)
}

type loaded struct {
	ctx  *android.TestContext
	errs []error
}

func load(t *testing.T, files map[string][]byte, blueprints []string) loaded {
	t.Helper()
	for _, path := range platformFiles {
		files[path] = nil
	}
	config := cc.TestConfig(t.TempDir(), android.Android, nil, platformModules, files)
	config.TestProductVariables.DeviceVndkVersion = proptools.StringPtr("current")
	config.TestProductVariables.Platform_vndk_version = proptools.StringPtr("30")
	requireSourcesToExist(config)

	ctx := cc.CreateTestContext()
	registerHidlStandIn(ctx)
	ctx.Register(config)
	_, errs := ctx.ParseFileList(".", append([]string{"Android.bp"}, blueprints...))
	if len(errs) == 0 {
		_, errs = ctx.PrepareBuildActions(config)
	}
	return loaded{ctx, errs}
}

const (
	vendorBinary = "android_vendor.30_arm64_armv8-a"
	vendorShared = "android_vendor.30_arm64_armv8-a_shared"
)

// installedAt is the device path of a module variant's installed file.
func installedAt(t *testing.T, ctx *android.TestContext, module, variant string) string {
	t.Helper()
	for _, out := range ctx.ModuleForTests(module, variant).AllOutputs() {
		if at := strings.Index(out, "/target/product/test_device/"); at >= 0 {
			return strings.TrimPrefix(out[at:], "/target/product/test_device")
		}
	}
	t.Errorf("%s (%s) installs nothing", module, variant)
	return ""
}

// The service path that the init script starts.
func rcServicePath(t *testing.T, files map[string][]byte) string {
	t.Helper()
	rc := deviceDir + "/service/vendor.orvane.hardware.touchscreen@1.0-service.rc"
	match := regexp.MustCompile(`(?m)^service \S+ (\S+)`).FindSubmatch(files[rc])
	if match == nil {
		t.Fatalf("%s: expected a line \"service NAME PATH\"", rc)
	}
	return string(match[1])
}

// boolProperty is the module's *bool property of that name, as its
// Android.bp set it (nil when unset), found among its property structs.
func boolProperty(module android.Module, name string) *bool {
	for _, props := range module.GetProperties() {
		value := reflect.ValueOf(props)
		if value.Kind() != reflect.Ptr || value.Elem().Kind() != reflect.Struct {
			continue
		}
		field := value.Elem().FieldByName(name)
		if field.IsValid() && field.Type() == reflect.TypeOf((*bool)(nil)) && !field.IsNil() {
			return field.Interface().(*bool)
		}
	}
	return nil
}

func TestTreeLoadsForTheVendorImage(t *testing.T) {
	files, blueprints := readTree(t)
	l := load(t, files, blueprints)
	android.FailIfErrored(t, l.errs)

	installs := []struct{ module, variant, path string }{
		{"vendor.orvane.hardware.touchscreen@1.0-impl", vendorShared,
			"/vendor/lib64/hw/vendor.orvane.hardware.touchscreen@1.0-impl.so"},
		{"vendor.orvane.hardware.touchscreen@1.0-service", vendorBinary, rcServicePath(t, files)},
		{"touchscreenctl", vendorBinary, "/vendor/bin/touchscreenctl"},
	}
	for _, install := range installs {
		if got := installedAt(t, l.ctx, install.module, install.variant); got != install.path {
			t.Errorf("%s installs at %q, expected %q", install.module, got, install.path)
		}
		// Both install to /vendor; vendor is the spelling the platform's own
		// modules use.
		module := l.ctx.ModuleForTests(install.module, install.variant).Module()
		if vendor := boolProperty(module, "Vendor"); vendor == nil || !*vendor {
			t.Errorf("%s: expected vendor: true", install.module)
		}
		if boolProperty(module, "Proprietary") != nil {
			t.Errorf("%s sets proprietary, expected vendor: true in its place", install.module)
		}
		for _, variant := range l.ctx.ModuleVariantsForTests(install.module) {
			if !strings.HasPrefix(variant, "android_vendor.") {
				t.Errorf("%s has the variant %s, expected the vendor image's only", install.module,
					variant)
			}
		}
	}
}

const vtsTest = "VtsHalTouchscreenV1_0TargetTest"

// The VTS test is a system-side test: it installs where the platform runs
// native tests, in both ABIs, and links the interface library and the VTS
// defaults' libraries statically.
func TestVtsTestInstallsWhereThePlatformRunsVtsTests(t *testing.T) {
	files, blueprints := readTree(t)
	l := load(t, files, blueprints)
	android.FailIfErrored(t, l.errs)

	installs := []struct{ variant, path string }{
		{"android_arm64_armv8-a", "/data/nativetest64/" + vtsTest + "/" + vtsTest},
		{"android_arm_armv7-a-neon", "/data/nativetest/" + vtsTest + "/" + vtsTest},
	}
	for _, install := range installs {
		if got := installedAt(t, l.ctx, vtsTest, install.variant); got != install.path {
			t.Errorf("%s (%s) installs at %q, expected %q", vtsTest, install.variant, got,
				install.path)
		}
		link := l.ctx.ModuleForTests(vtsTest, install.variant).Rule("ld")
		var linked []string
		for _, lib := range append(link.Inputs, link.Implicits...) {
			linked = append(linked, lib.Base())
		}
		for _, lib := range []string{"vendor.orvane.hardware.touchscreen@1.0.a",
			"VtsHalHidlTestUtils.a", "libgtest.a", "libhidlbase.so.toc"} {
			if !contains(linked, lib) {
				t.Errorf("%s (%s) does not link %s; it links %v", vtsTest, install.variant, lib,
					linked)
			}
		}
		if shared := "vendor.orvane.hardware.touchscreen@1.0.so.toc"; contains(linked, shared) {
			t.Errorf("%s (%s) links the interface library shared, expected it statically",
				vtsTest, install.variant)
		}
	}
}

func contains(list []string, item string) bool {
	for _, entry := range list {
		if entry == item {
			return true
		}
	}
	return false
}

// A fault replaces the first occurrence of a text in one of our files.
type fault struct {
	what, file, text, replacement string
	// Soong's message, as a regular expression.
	message string
}

var faults = []fault{
	{"unknown property", "Android.bp",
		`relative_install_path: "hw",`, `relative_install_dir: "hw",`,
		`unrecognized property "relative_install_dir"`},
	{"unknown module type", "Android.bp",
		`cc_library_shared {`, `cc_shared_library {`,
		`unrecognized module type "cc_shared_library"`},
	{"missing dependency", "Android.bp",
		`"libutils",`, `"libutil",`,
		`depends on undefined module "libutil"`},
	{"a library the vendor image does not have", "Android.bp",
		`"liblog",`, `"libandroid_runtime",`,
		`dependency "libandroid_runtime" of "vendor\.orvane\.hardware\.touchscreen@1\.0-impl" missing variant`},
	{"missing source", "Android.bp",
		`"service/service.cpp"`, `"service/Service.cpp"`,
		`module source path "` + deviceDir + `/service/Service\.cpp" does not exist`},
	{"missing init script", "Android.bp",
		`-service.rc"`, `-service.init.rc"`,
		`module source path "` + deviceDir + `/service/vendor\.orvane\.hardware\.touchscreen@1\.0-service\.init\.rc" does not exist`},
	{"the VTS defaults misnamed", "vts/functional/Android.bp",
		`"VtsHalTargetTestDefaults"`, `"VtsHalTargetTestDefault"`,
		`depends on undefined module "VtsHalTargetTestDefault"`},
	{"missing interface source", "interface/1.0/Android.bp",
		`"ITouchscreen.hal",`, `"ITouchScreen.hal",`,
		`module source path "` + deviceDir + `/interface/1\.0/ITouchScreen\.hal" does not exist`},
}

func TestFaultsFailWithSoongsMessage(t *testing.T) {
	for _, f := range faults {
		t.Run(f.what, func(t *testing.T) {
			files, blueprints := readTree(t)
			path := deviceDir + "/" + f.file
			text := string(files[path])
			if !strings.Contains(text, f.text) {
				t.Fatalf("%s: expected the text %q to replace", path, f.text)
			}
			files[path] = []byte(strings.Replace(text, f.text, f.replacement, 1))
			l := load(t, files, blueprints)
			if len(l.errs) == 0 {
				t.Fatalf("expected %q, Soong found no fault", f.message)
			}
			android.FailIfNoMatchingErrors(t, f.message, l.errs)
		})
	}
}
