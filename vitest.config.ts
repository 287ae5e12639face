import { defineConfig } from "vitest/config";

export default defineConfig({
  test: {
    environment: "jsdom",
    include: ["tests/page/**/*.test.{ts,tsx}"],
    setupFiles: ["tests/page/setup.ts"],
  },
});
