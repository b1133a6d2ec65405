# Thin wrapper over CMake. `make run` builds the program alone and counts the
# example data; `make test` builds and runs every test. CMake's own output,
# its warnings and the compilers' among it, is shown as it comes. Every path
# is quoted, so that folders whose names hold spaces work too.
# The build folder, from the command line only (make BUILD=...): a BUILD
# that happens to be in the environment points no removal elsewhere.
BUILD_GIVEN := $(filter command line,$(origin BUILD))
ifeq ($(BUILD_GIVEN),)
BUILD := build
endif
# Paths are data. make takes them as they are written, expanding no $ in
# them; they reach the recipes through the environment, which read them as
# "$$BUILD", so that the shell never parses them either. A leading dash
# makes no option of the build folder.
override BUILD := $(patsubst -%,./-%,$(value BUILD))
override PREFIX := $(value PREFIX)
override DESTDIR := $(value DESTDIR)
override OVERWRITE := $(value OVERWRITE)
export BUILD PREFIX DESTDIR OVERWRITE
# No make below this one sees them: a make expands what it passes on to its
# recipes, so a value such as $(shell ...) would run there. Values from the
# command line stay out of MAKEFLAGS, and every recipe that starts a make
# (cmake --build, cpack, ctest's tests) starts it without them ($(NOVARS)).
MAKEOVERRIDES :=
NOVARS = unset BUILD PREFIX DESTDIR OVERWRITE;
# cd prints the folder it finds through CDPATH, which $$(cd ...) would take.
unexport CDPATH
# The make that cmake --build runs need not say which folder it is in.
MAKEFLAGS += --no-print-directory
# Compilers and tests run at a time: one for each core unless told otherwise.
JOBS ?= $(shell getconf _NPROCESSORS_ONLN 2>/dev/null || echo 2)
FUZZ_SECONDS ?= 60

# The numbers and the architecture a user gives reach recipes and the shell
# as they are, so each is checked before any work: a number is digits, not
# starting with 0; an architecture is lower-case letters, digits and
# dashes. make expands nothing in them.
# $(call without,text,characters): text with each of the characters removed.
without = $(if $(2),$(call without,$(subst $(firstword $(2)),,$(1)),$(wordlist 2,$(words $(2)),$(2))),$(1))
DIGITS = 0 1 2 3 4 5 6 7 8 9
LETTERS = a b c d e f g h i j k l m n o p q r s t u v w x y z
# $(call number,name): stops make unless variable name, if given, is a number.
number = $(if $(filter-out undefined default file,$(origin $(1))),$(eval override $(1) := $$(value $(1)))$(if \
  $(or $(call without,$($(1)),$(DIGITS)),$(filter 0%,$($(1))),$(if $($(1)),,empty)),$(error \
  $(1) is "$($(1))": it takes a positive number; nothing done)))
$(foreach name,JOBS FUZZ_SECONDS BENCH_RECORDS CXX_STANDARD,$(call number,$(name)))
ifneq ($(origin ARCH),undefined)
override ARCH := $(value ARCH)
ifneq ($(call without,$(ARCH),$(LETTERS) $(DIGITS) -)$(filter -%,$(ARCH))$(if $(ARCH),,empty),)
$(error ARCH is "$(ARCH)": it takes a Debian architecture such as i386 or arm64; nothing done)
endif
endif
# A static Windows build with MinGW-w64, its tests run under wine.
WINDOWS = -DCMAKE_BUILD_TYPE=Release "-DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64.cmake"
MINGW_CXX = x86_64-w64-mingw32-g++-posix

# A cross build for the Debian architecture ARCH (i386, armhf, arm64, s390x,
# ...) with Debian's cross compiler, its programs run under qemu-user. They
# are linked statically: no libraries of ARCH need be found at run time.
CROSS = $(shell dpkg-architecture -a$(ARCH) -qDEB_HOST_GNU_TYPE 2>/dev/null)
CROSS_CPU = $(shell dpkg-architecture -a$(ARCH) -qDEB_HOST_GNU_CPU 2>/dev/null)
QEMU = qemu-$(patsubst i686,i386,$(patsubst powerpc64le,ppc64le,$(CROSS_CPU)))-static
CROSS_OPTIONS = -DCMAKE_BUILD_TYPE=Release -DCMAKE_SYSTEM_NAME=Linux \
  -DCMAKE_SYSTEM_PROCESSOR=$(CROSS_CPU) -DCMAKE_CXX_COMPILER=$(CROSS)-g++ \
  -DCMAKE_CROSSCOMPILING_EMULATOR=$(QEMU) -DCMAKE_EXE_LINKER_FLAGS=-static

# $(call need,tool,package): stops the target before any work, naming the
# tool and the Debian package that has it, where the tool is not on PATH.
need = command -v $(1) >/dev/null || { echo "make $(or $(MAKECMDGOALS),all) needs $(1): install $(2)" >&2; exit 1; }
# $(call made,folder): makes the folder, marked as the Makefile's own for
# make clean, where it is not there yet.
made = { [ -d "$(1)" ] || { mkdir "$(1)" && : >"$(1)/.made-by-make"; }; }
# $(call cmake_build,folder,options[,target]): configures and builds.
cmake_build = $(call need,cmake,cmake) && $(NOVARS) $(call made,$(1)) && \
  cmake --log-level=WARNING -S . -B "$(1)" $(2) && \
  cmake --build "$(1)" --parallel $(JOBS) $(if $(3),--target $(3))
# $(call status_of,command): runs a CMake script that reports a failure on
# descriptor 3, and ends with its status.
status_of = exec 4>&1; status=$$($(1) 3>&1 >&4 4>&-) || status=1; exit $${status:-0}
# $(call cpack_in,folder,extension): makes the package of a configured build
# folder and names it. Under umask 022, so that the files cpack writes and
# puts into the package have the same modes whatever the caller's umask.
cpack_in = $(NOVARS) cd "$(1)" && umask 022 && cpack && ls "$$PWD"/*.$(2)
# $(call ctest_in,folder): runs the tests of a build folder.
ctest_in = $(NOVARS) cd "$(1)" && ctest --output-on-failure

# The program's own sources, and every C++ file of the repository.
SOURCES = main.cpp Infile.cpp Felsorolo.cpp Rendszer.cpp
CXX_FILES = $(wildcard *.cpp *.h tests/*.cpp tests/*.h fuzz/*.cpp bench/*.cpp)
# Warnings the program's own code is kept clean of, beyond the build's own.
LINT_WARNINGS = -Wshadow -Wconversion -Wsign-conversion -Werror

# Folders of the sources that a user may take for targets, and the target
# each is near: each says which one was meant instead of finding the folder
# up to date.
GUESSES = tests:test examples:run packaging:package po:man-hu cmake:build

.PHONY: all build run install uninstall package package-windows test check test-sanitize \
  test-libcxx test-windows test-buildflags test-cross fuzz bench man-hu lint-man lint coverage \
  clean package-tools lint-tools $(foreach g,$(GUESSES),$(firstword $(subst :, ,$(g))))

all: build

# Configured where it has not been, and built, holding a lock on the
# folder: makes at once, as several make install would run, take turns.
# cmake --build configures again by itself once CMakeLists.txt has changed.
build:
	@$(call need,cmake,cmake)
	@build=$$BUILD; $(NOVARS) $(call status_of,JARATOK_BUILD="$$build" JARATOK_JOBS=$(JOBS) \
	  JARATOK_TARGET=jaratok cmake -P cmake/build.cmake)

run: build
	@build=$$(cd -- "$$BUILD" && pwd) && cd examples && "$$build/jaratok"

# To /usr/local unless PREFIX says otherwise, under DESTDIR if set; uninstall
# needs no build folder. packaging/install.cmake tells how: the record of
# what installs put in a prefix lives in the prefix, in
# share/jaratok/installed.txt, and uninstall removes that and nothing else.
# $(call installer,action): runs it with the values, as data, in the
# script's environment alone. Under umask 022, as install -d and dpkg give
# modes: folders and the program 0755, every other file 0644, whatever the
# caller's umask.
installer = b=$$BUILD p=$$PREFIX d=$$DESTDIR o=$$OVERWRITE; $(NOVARS) umask 022; \
  $(call status_of,JARATOK_ACTION=$(1) JARATOK_BUILD="$$b" JARATOK_PREFIX="$$p" \
  JARATOK_DESTDIR="$$d" JARATOK_OVERWRITE="$$o" JARATOK_PID=$$$$ cmake -P packaging/install.cmake)
install: build
	@$(call need,cmake,cmake)
	@$(call installer,install)

uninstall:
	@$(call need,cmake,cmake)
	@$(call installer,uninstall)

# A .deb in the build folder. CPack needs dpkg-shlibdeps for the package's
# dependencies and file to tell which files are programs.
package: package-tools build
	@b=$$BUILD; $(call cpack_in,$$b,deb)

package-tools:
	@$(call need,cmake,cmake)
	@$(call need,dpkg-shlibdeps,dpkg-dev)
	@$(call need,file,file)

# A .zip of the Windows build, with the manual as HTML made by mandoc.
package-windows:
	@$(call need,cmake,cmake)
	@$(call need,$(MINGW_CXX),g++-mingw-w64-x86-64-posix)
	@$(call need,mandoc,mandoc)
	@$(call cmake_build,build-windows-package,$(WINDOWS) -DBUILD_TESTING=OFF)
	@$(call cpack_in,build-windows-package,zip)

test:
	@$(call cmake_build,build-test,-DCMAKE_BUILD_TYPE=Release)
	$(call ctest_in,build-test) --parallel $(JOBS)

# The name GNU's conventions give the tests.
check: test

# The benchmark of README's Performance table, on BENCH_RECORDS records
# (default 1,000,000); bench/run.sh names what it needs and is missing.
bench:
	@$(NOVARS) bench/run.sh $(BENCH_RECORDS)

# The program and every test under AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize:
	@$(call cmake_build,build-sanitize,-DCMAKE_BUILD_TYPE=RelWithDebInfo -DJARATOK_SANITIZE=ON)
	$(call ctest_in,build-sanitize) --parallel $(JOBS)

# The program and every test with clang++ and libc++, the library of macOS;
# GoogleTest is built from source for it.
test-libcxx:
	@$(call need,clang++,clang)
	@$(call cmake_build,build-libcxx,-DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++ \
	  -DCMAKE_CXX_FLAGS=-stdlib=libc++)
	$(call ctest_in,build-libcxx) --parallel $(JOBS)

# The program and every test cross-built for Windows and run under wine, in a
# prefix of the build folder's own. The test binary starts once: each start
# under wine costs seconds. Wine writes menu entries and file associations
# under the home folder: it gets one in the build folder, and its menu
# builder is switched off.
WINE_ENV = export WINEPREFIX="$(CURDIR)/build-windows/wineprefix" WINEDEBUG=-all \
  WINEDLLOVERRIDES=winemenubuilder.exe=d HOME="$(CURDIR)/build-windows/home" && \
  unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME
test-windows:
	@$(call need,cmake,cmake)
	@$(call need,$(MINGW_CXX),g++-mingw-w64-x86-64-posix)
	@$(call need,wine,wine)
	@$(call cmake_build,build-windows,$(WINDOWS))
	@# A new prefix is set up in the background; the tests start once it is done.
	@echo "Setting up wine in build-windows/wineprefix (see build-windows/wineboot.log)"
	@mkdir -p build-windows/home
	@$(WINE_ENV) && { wineboot --init >build-windows/wineboot.log 2>&1 || \
	  { cat build-windows/wineboot.log; exit 1; }; } && wineserver --wait
	$(WINE_ENV) && $(call ctest_in,build-windows)

# The program and every test built with Debian's build flags (dpkg-buildflags)
# as debhelper passes them, CPPFLAGS in CXXFLAGS too, with warnings as errors;
# a flag given twice on a compile line fails too.
test-buildflags:
	@$(call need,cmake,cmake)
	@$(call need,dpkg-buildflags,dpkg-dev)
	@eval "$$(dpkg-buildflags --export=sh)" && export CXXFLAGS="$$CXXFLAGS $$CPPFLAGS -Werror" && \
	  $(call cmake_build,build-buildflags,-DCMAKE_BUILD_TYPE=None -DCMAKE_EXPORT_COMPILE_COMMANDS=ON)
	@LC_ALL=C awk -f tests/twice.awk build-buildflags/compile_commands.json
	$(call ctest_in,build-buildflags) --parallel $(JOBS)

# The program and every test cross-built for ARCH and run under qemu-user;
# CXX_STANDARD=17 builds them as C++17, in a folder of its own.
CROSS_BUILD = build-cross-$(ARCH)$(if $(CXX_STANDARD),-c++$(CXX_STANDARD))
test-cross:
	@test -n "$(CROSS)" || { echo "usage: make test-cross ARCH=i386 (or armhf, arm64, s390x, ...)"; exit 1; }
	@$(call need,cmake,cmake)
	@$(call need,$(CROSS)-g++,g++-$(CROSS))
	@$(call need,$(QEMU),qemu-user-static)
	@$(call cmake_build,$(CROSS_BUILD),$(CROSS_OPTIONS) \
	  $(if $(CXX_STANDARD),-DCMAKE_CXX_STANDARD=$(CXX_STANDARD)))
	$(call ctest_in,$(CROSS_BUILD))

# Runs fuzz_record from the committed seeds for FUZZ_SECONDS; new inputs it
# finds go to build-fuzz/corpus, a finding to build-fuzz/.
fuzz:
	@$(call need,clang++,clang)
	@$(call cmake_build,build-fuzz,-DCMAKE_BUILD_TYPE=RelWithDebInfo -DJARATOK_FUZZ=ON -DBUILD_TESTING=OFF)
	mkdir -p build-fuzz/corpus
	build-fuzz/fuzz/fuzz_record -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
	  -dict=fuzz/fuzz_record.dict \
	  -artifact_prefix=build-fuzz/ build-fuzz/corpus fuzz/corpus

# The Hungarian man page: po4a makes it from jaratok.1 and its translation in
# po/hu.po, updating po/jaratok.pot and po/hu.po, and po/tidy.awk keeps its
# lines as mandoc wants them. Run it after a change to either, translate
# what it leaves fuzzy or untranslated in po/hu.po, and run it again.
# po4a passes absolute paths to msgmerge and diff unquoted, its own
# temporary files' among them, so it runs on copies in a temporary folder,
# and with a TMPDIR, whose paths hold no blank: /tmp where TMPDIR has one.
BLANKLESS_TMPDIR = case "$${TMPDIR-}" in (*[[:space:]]*) TMPDIR=/tmp && export TMPDIR;; esac;
man-hu:
	@$(call need,po4a,po4a)
	@$(BLANKLESS_TMPDIR) tmp=$$(mktemp -d) && trap 'rm -rf "$$tmp"' EXIT && mkdir "$$tmp/po" && \
	  cp jaratok.1 "$$tmp" && cp po/po4a.cfg po/jaratok.pot po/hu.po po/hu.add "$$tmp/po" && \
	  (cd "$$tmp" && po4a -q po/po4a.cfg) && \
	  cp "$$tmp/po/jaratok.pot" "$$tmp/po/hu.po" po/ && \
	  LC_ALL=C awk -f po/tidy.awk "$$tmp/po/jaratok.hu.1" > "$$tmp/jaratok.hu.1" && \
	  cp "$$tmp/jaratok.hu.1" po/jaratok.hu.1

# Both man pages clean to mandoc and groff, and the Hungarian one whole and
# up to date: made afresh from today's jaratok.1 in a copy, its translation
# has nothing fuzzy or untranslated, and the page is the one committed.
lint-man:
	@$(call need,mandoc,mandoc)
	@$(call need,groff,groff-base)
	@$(call need,msgattrib,gettext)
	@$(call need,po4a,po4a)
	@for page in jaratok.1 po/jaratok.hu.1; do \
	  out=$$(mandoc -Tlint $$page 2>&1; groff -man -ww -z -K utf8 -Tutf8 $$page 2>&1); \
	  if [ -n "$$out" ]; then echo "$$out"; exit 1; fi; \
	done
	@pot=$$(sed -n 's/^"POT-Creation-Date: \(.*\)\\n"$$/\1/p' po/hu.po) && \
	  rev=$$(sed -n 's/^"PO-Revision-Date: \(.*\)\\n"$$/\1/p' po/hu.po) && \
	  if [ "$$(printf '%s\n%s\n' "$$pot" "$$rev" | LC_ALL=C sort | head -n 1)" != "$$pot" ]; then \
	    echo "po/hu.po: PO-Revision-Date $$rev is earlier than POT-Creation-Date $$pot"; exit 1; fi
	@$(BLANKLESS_TMPDIR) tmp=$$(mktemp -d) && trap 'rm -rf "$$tmp"' EXIT && mkdir "$$tmp/po" && \
	  cp jaratok.1 Makefile "$$tmp" && cp po/po4a.cfg po/jaratok.pot po/hu.po po/hu.add po/tidy.awk "$$tmp/po" && \
	  ($(NOVARS) $(MAKE) -s -C "$$tmp" man-hu >/dev/null) && \
	  left=$$(msgattrib --only-fuzzy "$$tmp/po/hu.po"; msgattrib --untranslated "$$tmp/po/hu.po") && \
	  if [ -n "$$left" ]; then echo "po/hu.po: not translated, or fuzzy, after make man-hu:"; echo "$$left"; exit 1; fi && \
	  if ! cmp -s "$$tmp/po/jaratok.hu.1" po/jaratok.hu.1; then \
	    echo "po/jaratok.hu.1 is not what make man-hu makes from today's jaratok.1:"; \
	    diff -u po/jaratok.hu.1 "$$tmp/po/jaratok.hu.1"; exit 1; fi

# clang-format and clang-tidy (.clang-tidy) on the code, and the program built
# by clang++ and, as C++17, the least it needs, by g++ with LINT_WARNINGS;
# any finding fails.
lint-tools:
	@$(call need,clang-format,clang-format)
	@$(call need,clang-tidy,clang-tidy)
	@$(call need,clang++,clang)
	@$(call need,g++,g++)
	@$(call need,cmake,cmake)

lint: lint-tools lint-man
	clang-format --dry-run -Werror $(CXX_FILES)
	@$(call cmake_build,build-lint,-DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
	  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
	  "-DCMAKE_CXX_FLAGS=$(LINT_WARNINGS)",jaratok)
	@# clang-tidy counts the warnings it suppressed in system headers; only
	@# its findings are shown.
	@out=$$(clang-tidy -p build-lint --quiet $(SOURCES) 2>&1); status=$$?; \
	  [ -z "$$out" ] || printf '%s\n' "$$out" | grep -v '^[0-9]* warnings generated\.$$' || true; exit $$status
	@$(call cmake_build,build-lint-gcc,-DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
	  -DCMAKE_CXX_COMPILER=g++ -DCMAKE_CXX_STANDARD=17 "-DCMAKE_CXX_FLAGS=$(LINT_WARNINGS)",jaratok)

GCOVR = gcovr --root . --object-directory build-coverage --exclude-directories '.*CompilerId.*' \
  $(addprefix --filter ,$(SOURCES) $(SOURCES:.cpp=.h)) --exclude-throw-branches
# Line and branch coverage of the program's sources by every test, as a table
# here and as pages in build-coverage/coverage.html. Needs gcovr.
coverage:
	@$(call need,gcovr,gcovr)
	@$(call cmake_build,build-coverage,-DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS=--coverage \
	  -DCMAKE_EXE_LINKER_FLAGS=--coverage)
	@find build-coverage -name '*.gcda' -delete
	$(NOVARS) cd build-coverage && ctest --parallel $(JOBS) --output-on-failure
	$(GCOVR) --txt --print-summary --html-details build-coverage/coverage.html
	$(GCOVR) --txt --branches

# What the builds made, and never a folder whole that a user named:
# - make clean: each of the checkout's own build folders that the Makefile
#   made (it marks each one it makes with .made-by-make);
# - make clean BUILD=folder: what the build wrote there, CMake's own clean
#   target, then CMake's cache files and the Makefile's working files; only
#   in a build folder of these sources.
# $(call rmtree,folder): removes the folder and what is in it on its file
# system, never through a mount point in it, and the folder's mark last, so
# that a clean stopped part way is run again; fails where anything is left.
rmtree = find "$(1)" -xdev -depth ! -type d ! -path "$(1)/.made-by-make" -exec rm -f {} + && \
  find "$(1)" -xdev -depth -type d ! -path "$(1)" -exec rmdir {} + && rm -f "$(1)/.made-by-make" && rmdir "$(1)"
# $(call mounted,folder): whether a file system is mounted in the folder,
# a bind mount of its own file system too, which neither find -xdev nor
# rm --one-file-system sees: from the mount table, where a blank is \040,
# or from df -P where there is none.
mounted = { abs=$$(cd -- "$(1)" && pwd -P) && \
  { if [ -r /proc/self/mountinfo ]; then awk '{ print $$5 }' /proc/self/mountinfo; \
    else df -P | awk 'NR > 1 { print $$NF }'; fi; } | \
  MOUNTED_IN=$$(printf '%s' "$$abs" | sed 's/ /\\040/g') awk 'index($$0 "/", ENVIRON["MOUNTED_IN"] "/") == 1' | \
  grep -q .; }
OWN_BUILDS = build build-test build-sanitize build-libcxx build-windows build-windows-package \
  build-fuzz build-bench build-lint build-lint-gcc build-coverage build-buildflags
clean:
ifeq ($(BUILD_GIVEN),)
	@for d in $(OWN_BUILDS) build-cross-*; do \
	  if [ -f "$$d/.made-by-make" ] && $(call mounted,$$d); then \
	    echo "not removed: a file system is mounted in $$d; unmount it first" >&2; exit 1; \
	  elif [ -f "$$d/.made-by-make" ]; then echo "rm -rf $$d" && { $(call rmtree,$$d); } || \
	    { echo "not removed whole: $$d holds what it cannot remove; its mark stays" >&2; exit 1; }; \
	  elif [ -e "$$d" ]; then echo "not removed: $$d was not made by make; remove it yourself" >&2; fi; \
	done
else
	@if [ -d "$$BUILD" ]; then \
	  build=$$(cd -- "$$BUILD" && pwd -P) && src=$$(pwd -P) && \
	  home=$$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$$BUILD/CMakeCache.txt" 2>/dev/null); \
	  if [ "$$build" = "$$src" ] || [ -z "$$home" ] || \
	    [ "$$(cd -- "$$home" 2>/dev/null && pwd -P)" != "$$src" ]; then \
	    echo "not cleaned: $$BUILD is no build folder of $$src" >&2; exit 1; fi; \
	  if [ -f "$$BUILD/CMakeFiles/cmake.check_cache" ]; then \
	    b=$$BUILD; ($(NOVARS) cmake --build "$$b" --target clean) || exit 1; fi; \
	  echo "rm -rf $$BUILD/CMakeCache.txt $$BUILD/CMakeFiles" && \
	  rm -rf -- "$$BUILD/CMakeCache.txt" "$$BUILD/CMakeFiles" "$$BUILD/install-stage" \
	    "$$BUILD/.build.lock" "$$BUILD/.made-by-make"; \
	fi
endif

$(foreach g,$(GUESSES),$(firstword $(subst :, ,$(g)))):
	@echo "no target $@: $@ is a folder of the sources; did you mean make $(patsubst $@:%,%,$(filter $@:%,$(GUESSES)))?" >&2; exit 2
