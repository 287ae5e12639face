// Build-time rendering: the first view that "/index.html" carries, and the not-found document.
import { renderToString } from "react-dom/server";
import { ConverterPage } from "./ConverterPage";
import { engineOf, type EngineModule } from "./engine";

export { notFoundDocument } from "./notFoundDocument";

export function renderFirstView(module: EngineModule): string {
  return renderToString(<ConverterPage engine={engineOf(module)} />);
}
