#!/usr/bin/env bash
# The Debian package: cpack builds it with its dependencies from dpkg-shlibdeps; it holds the
# files `cmake --install` places, below /usr; apt finds every dependency on this Debian; and it
# installs into a throw-away root and is removed from it again, leaving the user's table alone.
# Usage: package_test.sh BIN_DIR SOURCE_DIR
set -uo pipefail
bin=$1
src=$2
build=$(cd "$bin/.." && pwd)
# shellcheck source=tests/tools/script_helpers.sh
source "$src/tests/tools/script_helpers.sh"
# shellcheck source=tests/support/skip.sh
source "$src/tests/support/skip.sh"

for tool in cpack dpkg-deb dpkg-shlibdeps; do
  command -v "$tool" >/dev/null || skip "$tool is missing (scripts/packages.txt installs it)"
done

# The package is made in a folder of the test's own, not in the build folder.
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/pkg" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; finish; }
debs=("$work"/pkg/quillory_*.deb)
[[ -f "${debs[0]}" && ${#debs[@]} -eq 1 ]] || { fail "cpack made no quillory_*.deb"; finish; }
deb=${debs[0]}
version=$(sed -n 's/^project(Quillory VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")
expect_eq "$(basename "$deb")" "quillory_${version}-1_$(dpkg --print-architecture).deb" \
  "the package's file name"

# --- control fields ---------------------------------------------------------------------------
field() { dpkg-deb -f "$deb" "$1"; }
expect_eq "$(field Package)" "quillory" "Package"
[[ -n "$(field Maintainer)" && -n "$(field Description)" ]] || fail "no Maintainer or Description"
depends=$(field Depends)
for library in libc6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6printsupport6 libstdc++6 \
  fonts-liberation2 fonts-noto-core fonts-noto-cjk; do
  [[ ", $depends," == *", $library"[\ ,]* ]] || fail "Depends lacks $library: $depends"
done
expect_eq "$(field Recommends)" "qt6-wayland" "Recommends"
# Every dependency is one this Debian knows and can install.
apt-get install --simulate --no-install-recommends "$deb" >"$work/apt.log" 2>&1 ||
  fail "apt cannot install the package's dependencies:"$'\n'"$(<"$work/apt.log")"

# --- contents: what the staged install holds, with root ownership --------------------------------
contents=$(dpkg-deb -c "$deb")
files=$(awk '$1 !~ /^d/ {print $6}' <<<"$contents" | sed 's|^\./||' | LC_ALL=C sort)
DESTDIR="$work/stage" cmake --install "$build" --prefix /usr >/dev/null 2>&1 ||
  fail "cmake --install failed"
expect_eq "$files" "$(cd "$work/stage" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)" \
  "the package holds exactly the installed files"
grep -vqx 'root/root' <<<"$(awk '{print $2}' <<<"$contents")" && fail "files not owned by root:"$'\n'"$contents"
grep -q '^-rwxr-xr-x .* \./usr/bin/quillory$' <<<"$contents" || fail "usr/bin/quillory is not 0755"
grep -qE 'preinst|postinst|prerm|postrm' <<<"$(dpkg-deb --ctrl-tarfile "$deb" | tar -t)" &&
  fail "the package has maintainer scripts"

# --- install into a throw-away root, then remove ------------------------------------------------
[[ $(id -u) -eq 0 ]] || skip "installing into a throw-away root needs root (CI runs as root)"
root="$work/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
user_table="$root/home/u/.local/share/quillory"
mkdir -p "$user_table"
"$bin/quillory-table" generate "$user_table" 3 >/dev/null
dpkg_root() { dpkg --root="$root" --force-depends --force-script-chrootless --log=/dev/null "$@"; }
dpkg_root -i "$deb" >"$work/dpkg.log" 2>&1 || fail "dpkg -i into a root failed: $(<"$work/dpkg.log")"
[[ -x "$root/usr/bin/quillory" && -f "$root/usr/share/applications/quillory.desktop" ]] ||
  fail "dpkg -i left no program or desktop entry in the root"
expect_eq "$(dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Status}' quillory)" \
  "install ok installed" "dpkg's record of the installed package"
dpkg_root --purge quillory >"$work/dpkg.log" 2>&1 || fail "dpkg --purge failed: $(<"$work/dpkg.log")"
[[ ! -e "$root/usr/bin/quillory" && ! -e "$root/usr/share/quillory" ]] ||
  fail "purging the package left its files"
expect_eq "$("$bin/quillory-table" check "$user_table")" "ok 3, code page windows-1252" "the user's table after a purge"
finish
