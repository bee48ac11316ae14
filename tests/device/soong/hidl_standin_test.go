package soong

// Our stand-in for the two module types that the platform's HIDL build
// registers and Soong itself does not have: hidl_package_root and
// hidl_interface. It accepts the properties Android 11's versions take, and
// fails where a device build would: a .hal source that does not exist, a root
// or an imported interface that is not declared. For a package that is not the
// runtime's own it creates, as the real one does, the C++ interface library
// named after the package and available to the vendor image. It generates no
// code and no Java library, and it does not run hidl-gen (the hash and
// androidbp checks do that).

import (
	"strings"

	"android/soong/android"
	"android/soong/cc"

	"github.com/google/blueprint"
	"github.com/google/blueprint/proptools"
)

const hidlInterfaceSuffix = "_interface"

type hidlPackageRootProperties struct {
	Path        *string
	Use_current *bool
}

type hidlPackageRoot struct {
	android.ModuleBase
	properties hidlPackageRootProperties
}

func hidlPackageRootFactory() android.Module {
	r := &hidlPackageRoot{}
	r.AddProperties(&r.properties)
	android.InitAndroidModule(r)
	return r
}

func (r *hidlPackageRoot) GenerateAndroidBuildActions(ctx android.ModuleContext) {}

type hidlInterfaceProperties struct {
	Srcs               []string
	Interfaces         []string
	Root               string
	Types              []string
	Gen_java           *bool
	Gen_java_constants bool
	Apex_available     []string
}

type hidlInterface struct {
	android.ModuleBase
	properties     hidlInterfaceProperties
	vndkProperties cc.VndkProperties
}

type dependencyTag struct {
	blueprint.BaseDependencyTag
	kind string
}

var (
	rootTag      = dependencyTag{kind: "root"}
	interfaceTag = dependencyTag{kind: "interface"}
)

func hidlInterfaceFactory() android.Module {
	i := &hidlInterface{}
	i.AddProperties(&i.properties, &i.vndkProperties)
	android.InitAndroidModule(i)
	android.AddLoadHook(i, func(ctx android.LoadHookContext) { i.createLibrary(ctx) })
	return i
}

// The real module type renames itself so that the package name is free for
// the library it generates.
func (i *hidlInterface) Name() string {
	return i.ModuleBase.Name() + hidlInterfaceSuffix
}

func (i *hidlInterface) packageName() string {
	return i.ModuleBase.Name()
}

// The runtime's own packages come with libhidlbase and have no library.
func isCorePackage(name string) bool {
	return strings.HasPrefix(name, "android.hidl.")
}

type interfaceLibraryProperties struct {
	Name                      *string
	Vendor_available          *bool
	Shared_libs               []string
	Export_shared_lib_headers []string
}

func (i *hidlInterface) createLibrary(ctx android.LoadHookContext) {
	if isCorePackage(i.packageName()) {
		return
	}
	var imported []string
	for _, name := range i.properties.Interfaces {
		if !isCorePackage(name) {
			imported = append(imported, name)
		}
	}
	runtime := []string{"libhidlbase", "liblog", "libutils", "libcutils"}
	ctx.CreateModule(cc.LibraryFactory, &interfaceLibraryProperties{
		Name:                      proptools.StringPtr(i.packageName()),
		Vendor_available:          proptools.BoolPtr(true),
		Shared_libs:               append(runtime, imported...),
		Export_shared_lib_headers: append([]string{"libhidlbase"}, imported...),
	}, &i.vndkProperties)
}

// android.hidl.base@1.0 is in the root android.hidl, and so is android.hidl@1.0.
func inRoot(packageName, root string) bool {
	return strings.HasPrefix(packageName, root+".") || strings.HasPrefix(packageName, root+"@")
}

func (i *hidlInterface) DepsMutator(ctx android.BottomUpMutatorContext) {
	if i.properties.Root == "" {
		ctx.PropertyErrorf("root", "missing package root")
	} else if !inRoot(i.packageName(), i.properties.Root) {
		ctx.PropertyErrorf("root", "%q is not a prefix of the package %q", i.properties.Root,
			i.packageName())
	} else {
		ctx.AddDependency(ctx.Module(), rootTag, i.properties.Root)
	}
	for _, name := range i.properties.Interfaces {
		ctx.AddDependency(ctx.Module(), interfaceTag, name+hidlInterfaceSuffix)
	}
}

func (i *hidlInterface) GenerateAndroidBuildActions(ctx android.ModuleContext) {
	if len(i.properties.Srcs) == 0 {
		ctx.PropertyErrorf("srcs", "no .hal sources")
	}
	for _, src := range android.PathsForModuleSrc(ctx, i.properties.Srcs) {
		if src.Ext() != ".hal" {
			ctx.PropertyErrorf("srcs", "%q is not a .hal file", src.Rel())
		}
	}
}

func registerHidlStandIn(ctx *android.TestContext) {
	ctx.RegisterModuleType("hidl_package_root", hidlPackageRootFactory)
	ctx.RegisterModuleType("hidl_interface", hidlInterfaceFactory)
}
