// Whether the GPU tests can run, asked from the application's page in Chromium against the real
// native side, whose GPU children are this build's program on Mesa's software card (accepted by
// its switch): the probe's answer passes the generated validators. Needs KESTRUN_TEST_APP to name
// the built test_app.
import { describe, expect, it, vi } from "vitest";
import { paginaNativa } from "./pagina_nativa";

vi.setConfig({ testTimeout: 150_000 });

describe("the GPU probe against the real native side", () => {
  const { invocar } = paginaNativa(["gpu"]);

  it("answers null when the compute child starts on the card", async () => {
    expect(await invocar<string | null>("bench_vulkan")).toBeNull();
  });
});
