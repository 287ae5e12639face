// The page module: loads the engine, then takes over the prerendered markup in place. Until
// then the first view shows but does not respond.
import "./styles.css";
import { startPage } from "./startPage";
import { loadEngine } from "./wasmModules";

void startPage(loadEngine);
