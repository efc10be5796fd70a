// jsdom has no 2D canvas: its getContext logs "not implemented" on every call. A page without
// one gets null from a browser too, which is what the code under test is written for.
HTMLCanvasElement.prototype.getContext = (() => null) as typeof HTMLCanvasElement.prototype.getContext;
