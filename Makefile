# Tovira Desktop — the entry points: make run, make test, make bench, make package, make format.
SHELL := /bin/bash
.DEFAULT_GOAL := run

BUILD      ?= build/release
BUILD_ASAN ?= build/asan
BUILD_TSAN ?= build/tsan
BUILD_DEV  ?= build/dev
BUILD_WIN32 ?= build/win32
CMAKE_FLAGS ?=
# The deployment's workspace API origin: the web build calls it and the host's content policy
# admits it. One value for both halves; the host's build refuses a web client built for another.
TOVIRA_API_ORIGIN ?= http://localhost:5000
export TOVIRA_API_ORIGIN
JOBS ?= $(shell nproc)

.PHONY: setup web host host-asan host-tsan host-win32 run dev devstack test test-host test-asan test-web test-devstack \
        test-e2e bench format clean package releases

setup:
	@scripts/setup

web: setup
	@npm --prefix web run build --silent

host: web
	@cmake -S host -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOVIRA_WERROR=ON -DTOVIRA_API_ORIGIN=$(TOVIRA_API_ORIGIN) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

host-asan: web
	@cmake -S host -B $(BUILD_ASAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTOVIRA_SANITIZE=ON -DTOVIRA_BUILD_GTK=ON -DTOVIRA_WERROR=ON -DTOVIRA_API_ORIGIN=$(TOVIRA_API_ORIGIN) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD_ASAN) -j $(JOBS)

# ThreadSanitizer: only the core's test programs (dispatcher, run time, sign-in, shared state).
# -O1 -g1 compiles in about 60 % of -O2 -g's time; reports keep their functions and lines.
TSAN_TESTS := tovira_app_tests tovira_auth_tests tovira_support_tests
TSAN_OPT := -O1 -g1 -DNDEBUG
host-tsan: web
	@cmake -S host -B $(BUILD_TSAN) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$(TSAN_OPT)" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=$(TSAN_OPT)" -DTOVIRA_TSAN=ON -DTOVIRA_WERROR=ON -DTOVIRA_BUILD_GTK=OFF -DTOVIRA_API_ORIGIN=$(TOVIRA_API_ORIGIN) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD_TSAN) -j $(JOBS) --target $(TSAN_TESTS)

# The Windows services and their tests, cross-built with mingw-w64 (run under wine64 by make test).
host-win32: setup
	@cmake -S host -B $(BUILD_WIN32) -G Ninja -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/host/cmake/mingw-w64-x86_64.cmake \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOVIRA_WERROR=ON >/dev/null
	@cmake --build $(BUILD_WIN32) -j $(JOBS)

# The Linux packages of the release build in build/package: a .deb and an AppImage.
# VERSION=x.y.z packages the same program as another version.
package: host
	@scripts/package $(BUILD) $(if $(VERSION),--version $(VERSION))

# The local stack's update releases (0.15.0 and 0.16.0, signed) in build/releases.
releases: host
	@scripts/releases $(BUILD)

# Starts the local stack and the app; the stack stops when the app ends.
run: host
	@scripts/run-app $(BUILD)/tovira-desktop

# Development build: pages from the Vite dev server with live reload.
dev: setup
	@cmake -S host -B $(BUILD_DEV) -G Ninja -DTOVIRA_DEV_MODE=ON -DTOVIRA_API_ORIGIN=$(TOVIRA_API_ORIGIN) >/dev/null && cmake --build $(BUILD_DEV) -j $(JOBS)
	@scripts/run-dev $(BUILD_DEV)/tovira-desktop

# Only the local stack, for using the web client in a browser (npm --prefix web run dev).
devstack: setup
	@npm --prefix devstack start

test: host host-asan host-tsan host-win32 releases
	@scripts/run-tests

bench: host releases
	@scripts/run-bench $(BUILD)

format:
	@find host -name '*.cpp' -o -name '*.hpp' | grep -v '/build' | xargs clang-format -i
	@npm --prefix web run format --silent

clean:
	rm -rf build dist
