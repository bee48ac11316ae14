# shellcheck shell=bash
# Debian's kernel packages for the kernels the reference driver is built and
# booted on, fetched without touching the machine's apt configuration: a
# private sources list and state under build/kernels/, the host's own
# Debian mirror, and dpkg-deb -x into the build folder. The .debs stay in
# the folder, so a rerun fetches nothing. Sourced by scripts/vm.sh.
#
#   kernel_tree NAME SUITE ARCH PACKAGE...
#     unpacks PACKAGE... (and nothing they depend on) of Debian SUITE for ARCH
#     into build/kernels/NAME/root; a PACKAGE may be a path of dependencies,
#     a name and prefixes, e.g. "linux-headers-amd64/linux-headers-/linux-kbuild-":
#     the first dependency of linux-headers-amd64 that starts with linux-headers-,
#     then the first of that one's that starts with linux-kbuild-. A trailing
#     "@ARCH" fetches the package so named for ARCH instead (a cross build's
#     kbuild, whose programs run on the host).

KERNELS_DIR="${KERNELS_DIR:-$ROOT/build/kernels}"

# The host's Debian mirror, from its own sources (deb822 or one-line form).
host_debian_uri() {
    local uri
    uri="$(grep -h -E '^URIs:' /etc/apt/sources.list.d/*.sources 2>/dev/null |
        awk '{print $2}' | grep -v -- '-security' | head -n 1)"
    [ -n "$uri" ] || uri="$(grep -h -E '^deb ' /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
        awk '{for (i = 2; i <= NF; i++) if ($i ~ /^[a-z]+:\/\//) {print $i; exit}}' |
        grep -v -- '-security' | head -n 1)"
    echo "${uri:-http://deb.debian.org/debian}"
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
    local dir="$1" suite="$2"
    mkdir -p "$dir/parts" "$dir/state/lists/partial" "$dir/cache/archives/partial"
    touch "$dir/status"
    echo "deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $(host_debian_uri) $suite main" \
        >"$dir/sources.list"
    # A day-old list is good enough: the packages are fetched once.
    if [ -z "$(find "$dir/state/lists" -maxdepth 1 -name '*_Packages*' -mtime -1 2>/dev/null)" ]; then
        private_apt "$dir" "$suite" "$3" apt-get update >/dev/null
    fi
}

# The package a metapackage depends on, by prefix.
resolve_package() {
    local dir="$1" suite="$2" arch="$3" spec="$4" pkg prefix
    pkg="${spec%%/*}"
    while [ "$spec" != "${spec#*/}" ] && [ -n "$pkg" ]; do
        spec="${spec#*/}"
        prefix="${spec%%/*}"
        pkg="$(private_apt "$dir" "$suite" "$arch" apt-cache depends "$pkg" |
            awk -v p="$prefix" '$1 == "Depends:" && index($2, p) == 1 {print $2; exit}')"
    done
    echo "$pkg"
}

# kernel_debs NAME SUITE ARCH PACKAGE...: the packages in build/kernels/NAME/debs.
kernel_debs() {
    local name="$1" suite="$2" arch="$3"
    shift 3
    local tree="$KERNELS_DIR/$name" spec pkg fetch_arch fetch_dir
    mkdir -p "$tree/debs"
    for spec in "$@"; do
        fetch_arch="$arch"
        case "$spec" in *@*) fetch_arch="${spec##*@}"; spec="${spec%@*}" ;; esac
        fetch_dir="$KERNELS_DIR/apt-$suite-$fetch_arch"
        if [ -e "$tree/debs/.$(echo "$spec" | tr / ,)" ]; then continue; fi
        private_apt_setup "$KERNELS_DIR/apt-$suite-$arch" "$suite" "$arch"
        pkg="$(resolve_package "$KERNELS_DIR/apt-$suite-$arch" "$suite" "$arch" "$spec")"
        [ -n "$pkg" ] || { echo "vm: no package for $spec in $suite ($arch)" >&2; return 1; }
        if ! ls "$tree/debs/${pkg}_"*.deb >/dev/null 2>&1; then
            echo "vm: fetching $pkg ($suite, $fetch_arch)"
            private_apt_setup "$fetch_dir" "$suite" "$fetch_arch"
            (cd "$tree/debs" && private_apt "$fetch_dir" "$suite" "$fetch_arch" apt-get download -qq "$pkg")
        fi
        touch "$tree/debs/.$(echo "$spec" | tr / ,)"
    done
}

kernel_tree() {
    local tree="$KERNELS_DIR/$1" deb
    [ -e "$tree/.unpacked" ] && return 0
    # A fetched package is never fetched again, so only a missing one needs the lists.
    kernel_debs "$@"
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
# (a tarball inside the package: only those three are taken out of it).
# Prints the script's path.
checkpatch_script() {
    local dir="$KERNELS_DIR/checkpatch" tarball
    if [ ! -x "$dir/scripts/checkpatch.pl" ]; then
        kernel_debs checkpatch-source bookworm amd64 linux-source-6.1 >&2
        tarball="$(dpkg-deb -c "$dir-source/debs/"linux-source-6.1_*.deb |
            awk '$NF ~ /linux-source-6\.1\.tar\.xz$/ {print $NF}')"
        mkdir -p "$dir"
        dpkg-deb --fsys-tarfile "$dir-source/debs/"linux-source-6.1_*.deb |
            tar -xO "$tarball" |
            tar -xJ -C "$dir" --strip-components=1 --wildcards \
                '*/scripts/checkpatch.pl' '*/scripts/spelling.txt' '*/scripts/const_structs.checkpatch'
        # 130 MB that nothing else reads.
        rm -rf "$dir-source"
    fi
    echo "$dir/scripts/checkpatch.pl"
}
