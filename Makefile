# QUORIX desktop client: the two everyday commands are `make run` and `make test`.
# Each installs what is missing on a fresh Debian 12 machine before it builds.

SHELL := /bin/bash
.DEFAULT_GOAL := build

QUORIX_SERVICE_ORIGIN ?= http://127.0.0.1:8787
export QUORIX_SERVICE_ORIGIN

BUILD      := build
HOST_BUILD := $(BUILD)/host
HOST_BIN   := $(HOST_BUILD)/quorix
RUN_DATA   := $(BUILD)/run-data
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)

# Debian packages the build, the tests and `make run` need.
APT_PACKAGES := build-essential cmake pkg-config python3 git \
  libgtk-3-dev libwebkit2gtk-4.1-dev libbrotli-dev nlohmann-json3-dev libcurl4-openssl-dev \
  libsodium-dev libgtest-dev xvfb xdotool x11-utils xsettingsd webkit2gtk-driver minisign chromium \
  librsvg2-bin librsvg2-dev desktop-file-utils appstream lintian

.PHONY: deps apt-deps node-deps build web host run test test-host test-web test-service \
  test-agent test-e2e test-desktop test-install release package bench clean FORCE \
  windows-deps windows test-windows

deps: apt-deps node-deps

# Only packages that are not installed yet are fetched, so a second run costs a dpkg query.
apt-deps:
	@missing=$$(for p in $(APT_PACKAGES); do dpkg -s $$p >/dev/null 2>&1 || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing Debian packages:" $$missing; \
	  SUDO=$$([ "$$(id -u)" = 0 ] || echo sudo); \
	  $$SUDO apt-get update -qq && DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y -qq --no-install-recommends $$missing >/dev/null; \
	fi
	@node -e 'const [a,b]=process.versions.node.split(".").map(Number); if (a<20||(a===20&&b<19)) { console.error("Node.js 20.19 or newer is needed, found "+process.versions.node); process.exit(1) }'

# npm ci runs again only when the lock file changed since the last install.
node-deps: node_modules/.quorix-installed
node_modules/.quorix-installed: package-lock.json package.json protocol/package.json web/package.json service/package.json tests/e2e/package.json
	npm ci --no-audit --no-fund
	@touch $@

build: deps web host

# The pages are rebuilt only when something they are made of changed: a web or wire-type source,
# the installed packages, or a build setting (recorded in $(WEB_SETTINGS) only when it differs).
WEB_STAMP    := web/out/.built
WEB_SETTINGS := $(BUILD)/web-settings
WEB_SOURCES  := $(shell find web protocol -path web/node_modules -prune -o -path web/out -prune \
  -o -path protocol/node_modules -prune -o -type f -print 2>/dev/null)
WEB_SETTINGS_NOW := $(QUORIX_SERVICE_ORIGIN) $(QUORIX_OPERATOR_FILE)

web: $(WEB_STAMP)

$(WEB_SETTINGS): FORCE
	@mkdir -p $(@D)
	@[ "$$(cat $@ 2>/dev/null)" = "$(WEB_SETTINGS_NOW)" ] || echo "$(WEB_SETTINGS_NOW)" > $@

$(WEB_STAMP): node_modules/.quorix-installed $(WEB_SOURCES) $(WEB_SETTINGS) $(QUORIX_OPERATOR_FILE)
	@echo "Building the web pages..."
	@cd web && npx vite build --logLevel warn
	@touch $@

FORCE:

# Development and test builds trust a signing key made under build/ (never committed) and may
# fetch updates from the loopback service. Quiet when nothing changed: no "Built target" lines,
# and compile lines only when something compiles.
host: apt-deps web
	@cmake -S host -B $(HOST_BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_TARGET_MESSAGES=OFF \
	  -DQUORIX_SERVICE_ORIGIN=$(QUORIX_SERVICE_ORIGIN) -DQUORIX_UPDATER_ALLOW_LOOPBACK_HTTP=ON \
	  -DQUORIX_UPDATE_PUBKEY="$$(bash host/tools/dev_release.sh key)" >/dev/null
	@cmake --build $(HOST_BUILD) -j$(JOBS) -- --no-print-directory

# What users install: optimised, stripped, without the development switches, and trusting only the
# key given in QUORIX_UPDATE_PUBKEY (base64 of the minisign public-key file); without one the
# configuration stops. QUORIX_VERSION defaults to the host's project version.
RELEASE_BUILD  := $(BUILD)/host-release
PACKAGE_DIR    := $(BUILD)/packages
QUORIX_VERSION ?= $(shell grep -o 'quorix_host VERSION [0-9.]*' host/CMakeLists.txt | cut -d' ' -f3)

release: apt-deps web
	@[ -n "$(QUORIX_UPDATE_PUBKEY)" ] || { echo "make release needs QUORIX_UPDATE_PUBKEY=<base64 of the release public-key file>" >&2; exit 1; }
	@cmake -S host -B $(RELEASE_BUILD) -DQUORIX_RELEASE=ON -DCMAKE_TARGET_MESSAGES=OFF \
	  -DQUORIX_SERVICE_ORIGIN=$(QUORIX_SERVICE_ORIGIN) -DQUORIX_VERSION=$(QUORIX_VERSION) \
	  -DQUORIX_UPDATE_PUBKEY="$(QUORIX_UPDATE_PUBKEY)" >/dev/null
	@cmake --build $(RELEASE_BUILD) -j$(JOBS) --target quorix agent_resources -- --no-print-directory

# build/packages/quorix-<version>-linux-x86_64.run (one user, no root) and quorix_<version>_amd64.deb.
package: release
	@bash packaging/build_run.sh $(RELEASE_BUILD) $(QUORIX_VERSION) $(PACKAGE_DIR)/quorix-$(QUORIX_VERSION)-linux-x86_64.run
	@bash packaging/build_deb.sh $(RELEASE_BUILD) $(QUORIX_VERSION) $(PACKAGE_DIR)/quorix_$(QUORIX_VERSION)_amd64.deb

# Starts the reference service with a demo account, then the desktop host. Without a display
# the website stays served for a browser until Ctrl+C. `make run DEMO_UPDATE=1` also builds and
# publishes a real 0.9.37 package signed with the development key: installing it from the update
# prompt puts 0.9.37 in ~/.local/share/quorix and starts it.
run: build
	@mkdir -p $(RUN_DATA) $(BUILD)/dev-releases
	@if [ -n "$(DEMO_UPDATE)" ]; then \
	  bash host/tools/dev_release.sh package 0.9.37 $(BUILD)/dev-releases; \
	else rm -f $(BUILD)/dev-releases/latest.json; fi
	@bash tests/desktop/run.sh "$(HOST_BIN)" "$(RUN_DATA)" "$(BUILD)/dev-releases"

test: build
	@bash tests/run-all.sh

test-host: host
	cd $(HOST_BUILD) && ctest --output-on-failure
test-web: node-deps
	npm test -w web
test-service: node-deps
	npm test -w service
test-agent:
	cd agent && python3 -m unittest
# The browser tests copy the pages `make web` built (web/out) for each test service instead of
# building the whole site again per test file.
test-e2e: web
	QUORIX_E2E_SITE=$(CURDIR)/web/out npm test -w tests/e2e
test-desktop: host
	python3 -m unittest discover -s tests/desktop -p 'test_*.py' -v

# The installer, the update of an installed copy and the release binary. Runs once from `make test`:
# it makes one release build, the next patch version signed with the development key
# (build/host-release, the same one `make run DEMO_UPDATE=1` uses), which the development build
# (build/host) updates to.
NEXT_VERSION = $(shell echo $(QUORIX_VERSION) | awk -F. '{ print $$1 "." $$2 "." $$3 + 1 }')
test-install: host
	@$(MAKE) --no-print-directory package QUORIX_VERSION=$(NEXT_VERSION) \
	  QUORIX_UPDATE_PUBKEY="$$(bash host/tools/dev_release.sh key)"
	QUORIX_RELEASE_BUILD=$(CURDIR)/$(RELEASE_BUILD) QUORIX_PACKAGE_DIR=$(CURDIR)/$(PACKAGE_DIR) \
	  python3 -m unittest discover -s tests/desktop -p 'test_install.py' -v

bench: build
	@bash bench/run-all.sh

# Windows, cross-compiled on Debian: everything but the window part (see README.md), and its unit
# tests under Wine with a prefix of its own in build/windows. Separate from `make test`.
WINDOWS_BUILD    := $(BUILD)/windows
WINDOWS_PACKAGES := mingw-w64 libgcrypt-mingw-w64-dev libz-mingw-w64-dev wine wine64 libgtest-dev nlohmann-json3-dev cmake
WINE_RUN         := WINEPREFIX=$(CURDIR)/$(WINDOWS_BUILD)/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

windows-deps:
	@$(MAKE) --no-print-directory apt-deps APT_PACKAGES="$(WINDOWS_PACKAGES)"

windows: windows-deps web
	@cmake -S host -B $(WINDOWS_BUILD) -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/host/cmake/mingw-w64-x86_64.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DCMAKE_TARGET_MESSAGES=OFF -DQUORIX_SERVICE_ORIGIN=$(QUORIX_SERVICE_ORIGIN) >/dev/null
	@cmake --build $(WINDOWS_BUILD) -j$(JOBS) -- --no-print-directory

test-windows: windows
	@$(WINE_RUN) wineboot --init >/dev/null 2>&1
	cd $(WINDOWS_BUILD) && $(WINE_RUN) ctest --output-on-failure

clean:
	rm -rf $(BUILD) web/out
