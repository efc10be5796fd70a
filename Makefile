# The README's two commands. Each installs what is missing first, then builds.
.PHONY: run test deps build web clean

JOBS ?= $(shell nproc)

deps:
	bash scripts/dependencias.sh

web: deps
	@if [ -f web/package.json ]; then cd web && npm run build; fi

build: deps web
	cmake --preset debug
	cmake --build --preset debug -j $(JOBS)

run: build
	./build/debug/kestrun

test: build
	ctest --preset debug -j $(JOBS)
	@if [ -f web/package.json ]; then bash scripts/pruebas_web.sh; fi

clean:
	rm -rf build web/dist
