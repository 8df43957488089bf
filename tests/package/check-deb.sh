#!/usr/bin/env bash
# Makes the Debian package of a build with cpack, unpacks it into a scratch root with
# dpkg -x and checks what it holds: the installed converter runs and writes the same
# frame as the built one, the man pages and the completion are there (and the window
# program, its desktop entry, icon and man page when the build has the window), the
# package declares the libraries it needs, and it carries Velmora's licence and the
# licences of the libraries linked into the programs.
#   check-deb.sh BUILD_DIR PICTURE
# Exits 77 (skipped) when cpack or dpkg is missing.
set -euo pipefail
build=$(realpath "$1"); picture=$(realpath "$2")
for tool in cpack dpkg dpkg-deb; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: skipped"; exit 77; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/out/*.deb)
echo "package: $(basename "$deb")"
dpkg -x "$deb" "$work/root"

status=0
expect_file() { [ -f "$work/root/$1" ] || { echo "missing from the package: /$1"; status=1; }; }
expect_file usr/bin/velmora-convert
expect_file usr/share/man/man1/velmora-convert.1
expect_file usr/share/bash-completion/completions/velmora-convert
if [ -x "$build/src/app/velmora" ]; then
    expect_file usr/bin/velmora
    expect_file usr/share/man/man1/velmora.1
    expect_file usr/share/applications/velmora.desktop
    expect_file usr/share/icons/hicolor/256x256/apps/velmora.png
fi

doc=usr/share/doc/velmora
cmp "$work/root/$doc/LICENSE" "$(dirname "$0")/../../LICENSE" || { echo "the package lacks Velmora's LICENSE"; status=1; }
# The Debian source packages whose code a program carries: the codecs and the C and C++
# runtime when the converter is one static executable, else the C++ runtime alone, and
# nothing where even that is loaded (the sanitizer build).
needed_by_converter=$(objdump -p "$build/src/cli/velmora-convert" | awk '/NEEDED/ { print $2 }')
if grep -q '^libstdc++' <<<"$needed_by_converter"; then
    linked_in=()
elif [ -n "$needed_by_converter" ]; then
    linked_in=(gcc-*)
else
    linked_in=(glibc gcc-* libjpeg-turbo openjpeg2 libspng zlib giflib libwebp tiff lz4)
fi
for name in "${linked_in[@]}"; do
    # shellcheck disable=SC2206
    licence=("$work/root/$doc/licenses/"$name.txt)
    [ -s "${licence[0]}" ] || { echo "missing from the package: /$doc/licenses/$name.txt"; status=1; }
done

depends=$(dpkg-deb -f "$deb" Depends || true)
echo "Depends: $depends"
# Every shared library the programs load (libjpeg only where it is not linked in).
if command -v dpkg-shlibdeps >/dev/null; then
    needed=$(objdump -p "$work"/root/usr/bin/* | awk '/NEEDED/ { print $2 }')
    for library in libspng libjpeg libc6; do
        soname=${library/libc6/libc.so}
        case $needed in *"$soname"*) ;; *) continue ;; esac
        case $depends in *"$library"*) ;; *) echo "the package does not declare $library"; status=1 ;; esac
    done
fi

installed="$work/root/usr/bin/velmora-convert"
"$installed" --version
"$installed" "$picture" -o "$work/installed.rgb565"
"$build/src/cli/velmora-convert" "$picture" -o "$work/built.rgb565"
cmp "$work/installed.rgb565" "$work/built.rgb565" || { echo "the installed converter writes another frame"; status=1; }
exit $status
