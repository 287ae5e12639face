/* global Module, calledRun, addOnPostRun -- the module script this is appended to defines them */
// Appended to both modules' scripts: a binding that fails returns an Error, and it is thrown here,
// on the JavaScript side, so no JavaScript exception ever unwinds a module's frames (js_string.h
// says why). A listener that throws inside a step is stopped here too: its exception is kept and
// thrown once the step has returned.
// The bindings exist once the runtime has started, which is over already when the binary was
// instantiated at once.
const throwFailures = () => {
  const thrown = (result) => {
    if (result instanceof Error) throw result;
    return result;
  };
  // Built without exceptions, a module that cannot get the memory it asks for stops (it aborts,
  // which throws a WebAssembly.RuntimeError); a file brings it no nearer any other abort. The page
  // then shows what it showed when that failure was caught inside.
  const kOutOfMemory = "There is not enough memory to convert this file.";
  const wrap = (owner, name, around = (raw, self, args) => raw.apply(self, args)) => {
    const raw = owner && owner[name];
    if (typeof raw !== "function") return;
    owner[name] = function (...args) {
      try {
        return thrown(around(raw, this, args));
      } catch (e) {
        if (e instanceof WebAssembly.RuntimeError && String(e.message).startsWith("Aborted("))
          throw new Error(kOutOfMemory, { cause: e });
        throw e;
      }
    };
  };
  for (const name of ["convertText", "convertsLineByLine", "validateFile"]) wrap(Module, name);
  wrap(Module, "startConversion", (raw, self, args) => {
    const job = raw.apply(self, args);
    const refusal = job.refusal();
    if (refusal === undefined) return job;
    job.delete();
    return refusal;
  });
  wrap(Module["RuleList"] && Module["RuleList"].prototype, "apply");
  const job = Module["FileConversion"] && Module["FileConversion"].prototype;
  for (const name of ["setContents", "result"]) wrap(job, name);
  // A listener runs inside a step: what it throws is kept and thrown once the step has returned.
  const listenerFailures = new WeakMap();
  wrap(job, "setListener", (raw, self, [listener]) => {
    if (typeof listener !== "function") return raw.call(self, listener);
    return raw.call(self, () => {
      if (listenerFailures.has(self)) return;
      try {
        listener();
      } catch (e) {
        listenerFailures.set(self, e);
      }
    });
  });
  wrap(job, "step", (raw, self, args) => {
    const result = raw.apply(self, args);
    if (listenerFailures.has(self)) {
      const e = listenerFailures.get(self);
      listenerFailures.delete(self);
      throw e;
    }
    return result;
  });
};
if (calledRun) throwFailures();
else addOnPostRun(throwFailures);
