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
	bash scripts/pruebas.sh

clean:
	rm -rf build web/dist
