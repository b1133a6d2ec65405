# Names for the presets of CMakePresets.json, each built in build/<preset>,
# and for the few jobs a preset does not hold.

# Values a user gives are data. make expands nothing in them, and they reach
# the recipes through the environment, which quote them ("$$PREFIX"), so
# that no shell parses them either. Values from the command line stay out of
# MAKEFLAGS: a make started below this one would expand them.
USER_VALUES = PREFIX DESTDIR JOBS ARCH CXX_STANDARD FUZZ_SECONDS BENCH_RECORDS SOURCE_DATE_EPOCH
$(foreach v,$(USER_VALUES),$(if $(filter command environment,$(firstword $(origin $(v)))),\
  $(eval override $(v) := $$(value $(v)))))
MAKEOVERRIDES :=
override PREFIX := $(or $(PREFIX),/usr/local)
JOBS ?= $(shell getconf _NPROCESSORS_ONLN 2>/dev/null || echo 2)
FUZZ_SECONDS ?= 60
unexport CDPATH # through which cd prints the folder it finds
MAKEFLAGS += --no-print-directory

# A number is digits; ARCH names a build folder, so it is a plain name; CMake
# would take a backslash in a path for a slash, and a newline ends a line.
define newline


endef
without = $(if $(2),$(call without,$(subst $(firstword $(2)),,$(1)),$(wordlist 2,99,$(2))),$(1))
DIGITS := 0 1 2 3 4 5 6 7 8 9
# $(call check,name,characters,what it takes)
check = $(if $(filter undefined,$(origin $(1))),,$(if $(subst $() ,_,$(call without,$($(1)),$(2)))$(if \
  $($(1)),,_)$(filter -%,$($(1))),$(error $(1) is "$($(1))": it takes $(3); nothing done)))
$(foreach v,JOBS CXX_STANDARD FUZZ_SECONDS BENCH_RECORDS,$(call check,$(v),$(DIGITS),a number))
# The packages' date: an empty one counts as unset.
$(if $(SOURCE_DATE_EPOCH),$(call check,SOURCE_DATE_EPOCH,$(DIGITS),a number))
$(call check,ARCH,$(DIGITS) - a b c d e f g h i j k l m n o p q r s t u v w x y z,a Debian \
  architecture such as i386 or arm64)
$(foreach v,PREFIX DESTDIR,$(if $(findstring \,$($(v)))$(findstring $(newline),$($(v))),$(error \
  $(v) is "$($(v))": it takes no backslash or newline; nothing done)))
export $(foreach v,$(USER_VALUES),$(if $(filter undefined,$(origin $(v))),,$(v)))

# $(call need,tool,package): stops before any work where the tool is missing.
need = command -v $(1) >/dev/null || { echo "make $(or $(MAKECMDGOALS),all) needs $(1): install $(2)" >&2; exit 1; }
# $(call build,preset): configures and builds it.
build = $(call need,cmake,cmake) && cmake --preset $(1) --log-level=WARNING >/dev/null && \
  cmake --build --preset $(1) --parallel "$$JOBS"
# $(call tests,folder,what the build must be,ctest's arguments): runs the
# tests, then shows the test's word on the build it ran, which it checked
# against what the target asks for (tests/Epites_test.cpp).
tests = rm -f $(1)/tests/proved.txt && JARATOK_MAKE_BUILD="$(2)" ctest $(3) && \
  { cat $(1)/tests/proved.txt 2>/dev/null || { echo "no test in $(1) proved its build" >&2; exit 1; }; }
# $(call suite,preset,what the build must be): builds it and runs its tests.
suite = $(call build,$(1)) && $(call tests,build/$(1),$(2),--preset $(1) --parallel "$$JOBS")

# What the install rules of CMakeLists.txt put under PREFIX: make uninstall
# removes these, and the install test checks that they are all there is.
INSTALLED = bin/jaratok share/man/man1/jaratok.1.gz share/man/hu/man1/jaratok.1.gz \
  share/doc/jaratok/README.md share/doc/jaratok/changelog.gz share/doc/jaratok/copyright
# What earlier versions' installer kept in the prefix.
OLD_RECORD = share/jaratok/installed.txt share/jaratok/installed.lock share/jaratok/installed.token
# The prefix under DESTDIR, absolute, as cmake --install takes it.
ROOT = p=$$PREFIX; case $$p in /*) ;; *) p=$$PWD/$$p;; esac; root=$$DESTDIR$$p

.PHONY: all build run install uninstall package package-windows test check test-sanitize \
  test-libcxx test-windows test-buildflags test-cross fuzz bench man-hu lint-man lint coverage \
  clean

all: build

build:
	@$(call build,release)

run: build
	@cd examples && ../build/release/jaratok

# Folders are made 0755 whatever the caller's umask, as install -d makes them:
# CMake applies the umask to the folders it makes.
install: build
	umask 022 && cmake --install build/release --prefix "$$PREFIX"

uninstall:
	@$(ROOT); status=0; for f in $(INSTALLED); do \
	  if [ -e "$$root/$$f" ] || [ -L "$$root/$$f" ]; then echo "rm $$root/$$f"; rm -f -- "$$root/$$f" || status=1; \
	  else echo "not installed: $$root/$$f"; fi; done; \
	for f in $(OLD_RECORD); do rm -f -- "$$root/$$f" || status=1; done; \
	for d in share/doc/jaratok share/jaratok; do \
	  if [ -d "$$root/$$d" ] && [ -z "$$(ls -A -- "$$root/$$d")" ]; then rmdir -- "$$root/$$d" || status=1; fi; \
	done; exit $$status

# A .deb in build/package (cpack needs dpkg-shlibdeps and file for its
# dependencies), under umask 022 for the same modes whatever the caller's.
package:
	@$(call need,dpkg-shlibdeps,dpkg-dev) && $(call need,file,file)
	@$(call build,package) && cd build/package && umask 022 && cpack && ls "$$PWD"/*.deb

# A .zip of the Windows build, with the manual as HTML made by mandoc.
package-windows:
	@$(call need,x86_64-w64-mingw32-g++-posix,g++-mingw-w64-x86-64-posix) && $(call need,mandoc,mandoc)
	@$(call build,windows-package) && cd build/windows-package && cpack && ls "$$PWD"/*.zip

test:
	@$(call suite,test,)

check: test

test-sanitize:
	@$(call suite,sanitize,sanitize)

test-libcxx:
	@$(call need,clang++,clang) && $(call suite,libcxx,libc++)

# Under wine in a prefix and home folder of the build's own (wine writes menu
# entries there), its menu builder off; the tests start once, as a start costs seconds.
test-windows:
	@$(call need,x86_64-w64-mingw32-g++-posix,g++-mingw-w64-x86-64-posix) && $(call need,wine,wine)
	@$(call build,windows)
	@mkdir -p build/windows/home && export WINEPREFIX="$$PWD/build/windows/wineprefix" \
	  WINEDEBUG=-all WINEDLLOVERRIDES=winemenubuilder.exe=d HOME="$$PWD/build/windows/home" && \
	  unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME && \
	  { wineboot --init >build/windows/wineboot.log 2>&1 || { cat build/windows/wineboot.log; exit 1; }; } && \
	  wineserver --wait && $(call tests,build/windows,windows,--preset windows)

# Debian's build flags as debhelper passes them, CPPFLAGS in CXXFLAGS too,
# warnings as errors; a compile line that passes a flag twice, or lacks
# one of them or of the project's warnings, fails.
test-buildflags:
	@$(call need,dpkg-buildflags,dpkg-dev)
	@eval "$$(dpkg-buildflags --export=sh)" && export CXXFLAGS="$$CXXFLAGS $$CPPFLAGS -Werror" && \
	  $(call build,buildflags)
	@eval "$$(dpkg-buildflags --export=sh)" && LC_ALL=C awk -v want="$$CXXFLAGS $$CPPFLAGS -Wall -Wextra -Wpedantic" \
	  -f tests/twice.awk build/buildflags/compile_commands.json
	@$(call tests,build/buildflags,!NDEBUG,--preset buildflags --parallel "$$JOBS")

# Every test for the Debian architecture ARCH under qemu-user; CXX_STANDARD=17 as C++17.
# The build must have the architecture's word size and byte order, as
# dpkg-architecture gives them, and the standard asked for. qemu names a
# few processors its own way, as cmake/debian-cross.cmake does.
# An architecture that dpkg-architecture does not know is refused as the
# values are, when make expands the recipe: make -n takes every known one.
triplet = $(if $(ARCH),$(if $(shell command -v dpkg-architecture),$(or $(shell dpkg-architecture -a$(ARCH) \
  -qDEB_HOST_GNU_TYPE 2>/dev/null),$(error ARCH is "$(ARCH)": it takes a Debian architecture that \
  dpkg-architecture knows; nothing done))))
test-cross:
	@test -n "$$ARCH" || { echo "usage: make test-cross ARCH=i386 (or armhf, arm64, s390x, ...)" >&2; exit 1; }
	@$(call need,cmake,cmake) && $(call need,dpkg-architecture,dpkg-dev) && \
	  triplet=$(triplet) && cpu=$${triplet%%-*} && case $$cpu in i686) cpu=i386 ;; powerpc64le) cpu=ppc64le ;; esac && \
	  $(call need,$$triplet-g++,g++-$$triplet) && $(call need,qemu-$$cpu-static,qemu-user-static) && \
	  dir=build/cross-$$ARCH$${CXX_STANDARD:+-c++$$CXX_STANDARD} && \
	  build="bits=$$(dpkg-architecture -a"$$ARCH" -qDEB_HOST_ARCH_BITS 2>/dev/null) endian=$$(dpkg-architecture \
	    -a"$$ARCH" -qDEB_HOST_ARCH_ENDIAN 2>/dev/null)$${CXX_STANDARD:+ c++$$CXX_STANDARD}" && \
	  cmake --preset cross -B "$$dir" --log-level=WARNING $${CXX_STANDARD:+-DCMAKE_CXX_STANDARD="$$CXX_STANDARD"} >/dev/null && \
	  cmake --build "$$dir" --parallel "$$JOBS" && \
	  $(call tests,"$$dir",$$build,--test-dir "$$dir" --no-tests=error --output-on-failure)

# fuzz_record from the committed seeds for FUZZ_SECONDS; findings go to build/fuzz.
fuzz:
	@$(call need,clang++,clang) && $(call build,fuzz) && mkdir -p build/fuzz/corpus
	build/fuzz/fuzz/fuzz_record -max_total_time="$$FUZZ_SECONDS" -print_final_stats=1 \
	  -dict=fuzz/fuzz_record.dict -artifact_prefix=build/fuzz/ build/fuzz/corpus fuzz/corpus

# README's Performance table, on BENCH_RECORDS records (default 1,000,000).
bench:
	bench/run.sh $${BENCH_RECORDS:+"$$BENCH_RECORDS"}

# Line and branch coverage of the program's sources, also in build/coverage/coverage.html.
SOURCES = main.cpp Infile.cpp Felsorolo.cpp Rendszer.cpp
GCOVR = gcovr --root . --object-directory build/coverage --exclude-directories '.*CompilerId.*' \
  $(addprefix --filter ,$(SOURCES) $(SOURCES:.cpp=.h)) --exclude-throw-branches
coverage:
	@$(call need,gcovr,gcovr) && $(call build,coverage)
	@find build/coverage -name '*.gcda' -delete && \
	  $(call tests,build/coverage,!NDEBUG,--preset coverage --parallel "$$JOBS") && \
	  { [ -n "$$(find build/coverage -name '*.gcda')" ] || { echo "the coverage build's tests wrote no counts" >&2; exit 1; }; }
	$(GCOVR) --txt --print-summary --html-details build/coverage/coverage.html
	$(GCOVR) --txt --branches

# clang-format; clang-tidy and clang++, then g++ as C++17, with extra warnings as errors.
lint: lint-man
	@$(call need,clang-format,clang-format) && $(call need,clang-tidy,clang-tidy) && $(call need,clang++,clang)
	clang-format --dry-run -Werror $(wildcard *.cpp *.h tests/*.cpp tests/*.h fuzz/*.cpp bench/*.cpp bench/*.c)
	@$(call build,lint)
	@# Only clang-tidy's findings: not its count of warnings in system headers.
	@out=$$(clang-tidy -p build/lint --quiet $(SOURCES) 2>&1); status=$$?; \
	  printf '%s\n' "$$out" | grep -v -e '^[0-9]* warnings generated\.$$' -e '^$$'; exit $$status
	@$(call build,lint-gcc)

# The Hungarian man page, by po4a from jaratok.1 and po/hu.po (which it updates),
# tidied for mandoc; po4a passes paths to msgmerge unquoted: a blankless folder.
man-hu:
	@$(call need,po4a,po4a)
	@tmp=$$(TMPDIR=/tmp mktemp -d) && trap 'rm -rf "$$tmp"' EXIT && mkdir "$$tmp/po" && \
	  cp jaratok.1 "$$tmp" && cp po/po4a.cfg po/jaratok.pot po/hu.po po/hu.add "$$tmp/po" && \
	  (cd "$$tmp" && TMPDIR="$$tmp" po4a -q po/po4a.cfg) && cp "$$tmp/po/jaratok.pot" "$$tmp/po/hu.po" po/ && \
	  LC_ALL=C awk -f po/tidy.awk "$$tmp/po/jaratok.hu.1" >po/jaratok.hu.1

# Both man pages clean to mandoc and groff; the Hungarian one translated whole,
# and as make man-hu makes it from today's jaratok.1.
lint-man:
	@$(call need,mandoc,mandoc) && $(call need,groff,groff-base) && $(call need,msgattrib,gettext) && \
	  $(call need,po4a,po4a)
	@out=$$(for p in jaratok.1 po/jaratok.hu.1; do mandoc -Tlint $$p; groff -man -ww -z -K utf8 -Tutf8 $$p; done 2>&1); \
	  [ -z "$$out" ] || { echo "$$out"; exit 1; }
	@tmp=$$(TMPDIR=/tmp mktemp -d) && trap 'rm -rf "$$tmp"' EXIT && mkdir "$$tmp/po" && \
	  cp jaratok.1 Makefile "$$tmp" && cp po/*.cfg po/*.pot po/hu.po po/hu.add po/tidy.awk "$$tmp/po" && \
	  $(MAKE) -s -C "$$tmp" man-hu && \
	  left=$$(msgattrib --only-fuzzy "$$tmp/po/hu.po"; msgattrib --untranslated "$$tmp/po/hu.po") && \
	  { [ -z "$$left" ] || { echo "po/hu.po: fuzzy or untranslated after make man-hu:"; echo "$$left"; exit 1; }; } && \
	  diff -u po/jaratok.hu.1 "$$tmp/po/jaratok.hu.1"

# build/, and the build folders earlier versions made beside it.
clean:
	rm -rf build build-test build-sanitize build-libcxx build-windows build-windows-package \
	  build-fuzz build-bench build-lint build-lint-gcc build-coverage build-buildflags build-cross-*

