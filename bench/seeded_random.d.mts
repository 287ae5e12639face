// The seeded generator's type, for the TypeScript tests that share it.
export function rng(seed: number): () => number;
