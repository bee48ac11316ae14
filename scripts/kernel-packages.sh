# shellcheck shell=bash
# Debian's kernel packages for the kernels the reference driver is built and
# booted on, fetched without touching the machine's apt configuration: a
# private sources list and state, the host's own Debian mirror, and
# dpkg-deb -x into the build folder. Sourced by scripts/vm.sh.
#
# The .debs and the private apt state are kept outside the clone, in
# KERNELS_CACHE (default $XDG_CACHE_HOME/orvane-touchscreen/kernel-packages,
# $XDG_CACHE_HOME defaulting to ~/.cache), so that a new clone on the same
# machine fetches none of them again; a kept .deb is used only while its
# SHA256 is the one the signed package index gives for it, and fetched
# anew otherwise. Each clone unpacks them into build/kernels/.
#
#   kernel_tree NAME SUITE ARCH PACKAGE...
#     unpacks PACKAGE... (and nothing they depend on) of Debian SUITE for ARCH
#     into build/kernels/NAME/root; a PACKAGE may be a path of dependencies,
#     a name and prefixes, e.g. "linux-headers-amd64/linux-headers-/linux-kbuild-":
#     the first dependency of linux-headers-amd64 that starts with linux-headers-,
#     then the first of that one's that starts with linux-kbuild-. A trailing
#     "@ARCH" fetches the package so named for ARCH instead (a cross build's
#     kbuild, whose programs run on the host).
#
# VM_MIRROR=URI names the Debian mirror when the machine's apt sources name
# none (or to use another).

KERNELS_DIR="${KERNELS_DIR:-$ROOT/build/kernels}"
KERNELS_CACHE="${KERNELS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/orvane-touchscreen/kernel-packages}"

debian_mirror() {
    local uri="${VM_MIRROR:-$(host_debian_uri)}"
    if [ -z "$uri" ]; then
        echo "vm: failed: no Debian mirror in this machine's apt sources (/etc/apt/sources.list{,.d}); name one: VM_MIRROR=URI ./dev vm" >&2
        return 1
    fi
    echo "$uri"
}

# private_apt DIR SUITE ARCH apt-get|apt-cache ARGS...: apt with only SUITE
# of the host's mirror for ARCH, its lists and caches in DIR.
private_apt() {
    local dir="$1" suite="$2" arch="$3" tool="$4"
    shift 4
    "$tool" -q -o Dir::Etc::SourceList="$dir/sources.list" -o Dir::Etc::SourceParts="$dir/parts" \
        -o Dir::State="$dir/state" -o Dir::Cache="$dir/cache" -o Dir::State::status="$dir/status" \
        -o Dir::Etc::Preferences=/dev/null -o Dir::Etc::PreferencesParts="$dir/parts" \
        -o APT::Architecture="$arch" -o APT::Architectures="$arch" \
        -o APT::Sandbox::User="$(id -un)" -o Acquire::Languages=none "$@"
}

private_apt_setup() {
    local dir="$1" suite="$2" mirror
    mirror="$(debian_mirror)" || return 1
    mkdir -p "$dir/parts" "$dir/state/lists/partial" "$dir/cache/archives/partial"
    touch "$dir/status"
    echo "deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror $suite main" \
        >"$dir/sources.list.new"
    # Another mirror's lists are not this one's.
    if ! cmp -s "$dir/sources.list.new" "$dir/sources.list"; then
        rm -f "$dir/state/lists/"*_Packages*
    fi
    mv "$dir/sources.list.new" "$dir/sources.list"
    # A day-old list is good enough: the packages are fetched once.
    if [ -z "$(find "$dir/state/lists" -maxdepth 1 -name '*_Packages*' -mtime -1 2>/dev/null)" ]; then
        private_apt "$dir" "$suite" "$3" apt-get update >/dev/null
    fi
}

# The package a metapackage depends on, by prefix.
resolve_package() {
    local dir="$1" suite="$2" arch="$3" path="$4" pkg prefix
    pkg="${path%%/*}"
    while [ "$path" != "${path#*/}" ] && [ -n "$pkg" ]; do
        path="${path#*/}"
        prefix="${path%%/*}"
        pkg="$(private_apt "$dir" "$suite" "$arch" apt-cache depends "$pkg" |
            awk -v p="$prefix" '$1 == "Depends:" && index($2, p) == 1 {print $2; exit}')"
    done
    echo "$pkg"
}

# index_field DIR SUITE ARCH PACKAGE FIELD: FIELD of PACKAGE's candidate in the
# (signed, apt-verified) index.
index_field() {
    private_apt "$1" "$2" "$3" apt-cache show --no-all-versions "$4" |
        awk -v f="$5:" '$1 == f {print $2; exit}'
}

# cached_deb DIR SUITE ARCH PACKAGE: the path of PACKAGE's .deb in the cache,
# fetched when it is not there or its SHA256 is not the index's.
cached_deb() {
    local dir="$1" suite="$2" arch="$3" pkg="$4" file sha deb tmp
    file="$(index_field "$dir" "$suite" "$arch" "$pkg" Filename)"
    sha="$(index_field "$dir" "$suite" "$arch" "$pkg" SHA256)"
    [ -n "$file" ] && [ -n "$sha" ] || { echo "vm: failed: $pkg ($suite, $arch) has no index entry" >&2; return 1; }
    deb="$KERNELS_CACHE/debs/${file##*/}"
    if [ -e "$deb" ] && [ "$(sha256sum <"$deb" | cut -d' ' -f1)" = "$sha" ]; then
        echo "$deb"
        return 0
    fi
    echo "vm: fetching $pkg ($suite, $arch)" >&2
    mkdir -p "$KERNELS_CACHE/debs"
    tmp="$(mktemp -d "$KERNELS_CACHE/debs/.fetch-XXXXXX")"
    # apt fetches as the unprivileged _apt user where there is one.
    chmod 0777 "$tmp"
    (cd "$tmp" && private_apt "$dir" "$suite" "$arch" apt-get download -qq "$pkg") >&2 || {
        rm -rf "$tmp"
        return 1
    }
    if [ "$(cat "$tmp"/*.deb | sha256sum | cut -d' ' -f1)" != "$sha" ]; then
        rm -rf "$tmp"
        echo "vm: failed: $pkg ($suite, $arch) as fetched is not the index's SHA256 $sha" >&2
        return 1
    fi
    mv "$tmp"/*.deb "$deb"
    rm -rf "$tmp"
    echo "$deb"
}

# kernel_debs NAME SUITE ARCH PACKAGE...: the packages, checked, linked into
# build/kernels/NAME/debs. Clones on one machine share the cache, so one of
# them at a time reads or fills it.
kernel_debs() {
    mkdir -p "$KERNELS_CACHE"
    (
        flock 9
        kernel_debs_unlocked "$@"
    ) 9>"$KERNELS_CACHE/.lock"
}

kernel_debs_unlocked() {
    local name="$1" suite="$2" arch="$3"
    shift 3
    local tree="$KERNELS_DIR/$name" path pkg fetch_arch deb
    rm -rf "$tree/debs"
    mkdir -p "$tree/debs"
    for path in "$@"; do
        fetch_arch="$arch"
        case "$path" in *@*) fetch_arch="${path##*@}"; path="${path%@*}" ;; esac
        private_apt_setup "$KERNELS_CACHE/apt-$suite-$arch" "$suite" "$arch" || return 1
        pkg="$(resolve_package "$KERNELS_CACHE/apt-$suite-$arch" "$suite" "$arch" "$path")"
        [ -n "$pkg" ] || { echo "vm: failed: no package for $path in $suite ($arch)" >&2; return 1; }
        private_apt_setup "$KERNELS_CACHE/apt-$suite-$fetch_arch" "$suite" "$fetch_arch" || return 1
        deb="$(cached_deb "$KERNELS_CACHE/apt-$suite-$fetch_arch" "$suite" "$fetch_arch" "$pkg")" ||
            return 1
        ln -s "$deb" "$tree/debs/"
    done
}

kernel_tree() {
    local tree="$KERNELS_DIR/$1" deb
    [ -e "$tree/.unpacked" ] && return 0
    kernel_debs "$@" || return 1
    rm -rf "$tree/root"
    for deb in "$tree/debs/"*.deb; do
        case "${deb##*/}" in
            # Of an image only the image: the rehearsal loads no module of it.
            linux-image-*)
                mkdir -p "$tree/root"
                dpkg-deb --fsys-tarfile "$deb" | tar -x -C "$tree/root" ./boot
                ;;
            *) dpkg-deb -x "$deb" "$tree/root" ;;
        esac
    done
    # A headers package's Makefile includes its -common one by absolute path.
    find "$tree/root/usr/src" -maxdepth 2 -name Makefile -size -4k \
        -exec sed -i "s|^include /usr/src/|include $tree/root/usr/src/|" {} +
    touch "$tree/.unpacked"
}

# The one folder matching PATTERN under DIR (a kernel's build tree, its image).
only_match() {
    find "$1" -maxdepth 1 -name "$2" | sort -V | tail -n 1
}

# checkpatch.pl with the two files it reads, from Debian's linux-source-6.1
# (a tarball inside the package: only those three are taken out of it, and
# the package's link dropped: the 130 MB stay in the cache alone).
# Prints the script's path.
checkpatch_script() {
    local dir="$KERNELS_DIR/checkpatch" tarball
    if [ ! -x "$dir/scripts/checkpatch.pl" ]; then
        kernel_debs checkpatch-source bookworm amd64 linux-source-6.1 >&2 || return 1
        tarball="$(dpkg-deb -c "$dir-source/debs/"linux-source-6.1_*.deb |
            awk '$NF ~ /linux-source-6\.1\.tar\.xz$/ {print $NF}')"
        mkdir -p "$dir"
        dpkg-deb --fsys-tarfile "$dir-source/debs/"linux-source-6.1_*.deb |
            tar -xO "$tarball" |
            tar -xJ -C "$dir" --strip-components=1 --wildcards \
                '*/scripts/checkpatch.pl' '*/scripts/spelling.txt' '*/scripts/const_structs.checkpatch'
        rm -rf "$dir-source"
    fi
    echo "$dir/scripts/checkpatch.pl"
}
