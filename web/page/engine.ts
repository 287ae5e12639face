// The conversion engine as the page sees it: the WebAssembly engine module's exports, with the
// registry read once (it is constant).
export interface ConverterEntry {
  id: string;
  name: string;
}

export interface EngineModule {
  converterRegistry(): ConverterEntry[];
  convertText(text: string, id: string): string;
  outputFontFor(id: string): string;
  convertsLineByLine(id: string): boolean;
}

export interface Engine {
  registry: readonly ConverterEntry[];
  convertText(text: string, id: string): string;
  outputFontFor(id: string): string;
  convertsLineByLine(id: string): boolean;
}

export function engineOf(module: EngineModule): Engine {
  return {
    registry: module.converterRegistry(),
    convertText: (text, id) => module.convertText(text, id),
    outputFontFor: (id) => module.outputFontFor(id),
    convertsLineByLine: (id) => module.convertsLineByLine(id),
  };
}
