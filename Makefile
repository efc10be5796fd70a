# The README's two commands. Each installs what is missing first, then builds.
.PHONY: run test deps web build build-run perf clean

JOBS ?= $(shell nproc)

deps:
	bash scripts/dependencias.sh

web: deps
	@if [ -f web/package.json ]; then cd web && npm run build; fi

# The test build: sanitizers, every test suite.
build: deps web
	cmake --preset debug
	cmake --build --preset debug -j $(JOBS)

# The optimised program.
build-run: deps web
	cmake --preset release
	cmake --build --preset release -j $(JOBS)

# The perf/ benchmarks, optimised; each is run by hand.
perf: deps web
	cmake --preset perf
	cmake --build --preset perf -j $(JOBS)

run: build-run
	./build/release/kestrun

# The script builds the test build itself, so the front end's tests can run beside the C++ build.
test: deps web
	JOBS=$(JOBS) bash scripts/pruebas.sh

clean:
	rm -rf build web/dist
