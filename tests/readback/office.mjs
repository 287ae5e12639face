// The office suite as a reader and writer of documents, headless, in a profile of its own. Every
// conversion of one round runs in one process: a small macro in the profile loads each listed
// file, refreshes its pivot tables and recalculates where the job asks, and stores it with the filter named for it,
// then ends the suite.
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

export const FILTERS = {
  docx: 'MS Word 2007 XML',
  xlsx: 'Calc MS Excel 2007 XML',
  pptx: 'Impress MS PowerPoint 2007 XML',
  fodt: 'OpenDocument Text Flat XML',
  fods: 'OpenDocument Spreadsheet Flat XML',
  fodp: 'OpenDocument Presentation Flat XML',
};

const MACRO = `<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE script:module PUBLIC "-//OpenOffice.org//DTD OfficeDocument 1.0//EN" "module.dtd">
<script:module xmlns:script="http://openoffice.org/2000/script" script:name="Module1" script:language="StarBasic">
Sub Convert(jobs As String)
  On Error Resume Next
  Dim f As Integer, line As String, parts() As String, doc As Object, i As Integer, j As Integer
  Dim load(0) As New com.sun.star.beans.PropertyValue
  Dim store(0) As New com.sun.star.beans.PropertyValue
  load(0).Name = &quot;Hidden&quot; : load(0).Value = True
  f = FreeFile
  Open jobs For Input As #f
  Do While Not EOF(f)
    Line Input #f, line
    parts = Split(line, Chr(9))
    If UBound(parts) &gt;= 2 Then
      doc = StarDesktop.loadComponentFromURL(parts(0), &quot;_blank&quot;, 0, load())
      If Not IsNull(doc) And UBound(parts) = 3 Then
        For i = 0 To doc.Sheets.Count - 1
          For j = 0 To doc.Sheets.getByIndex(i).DataPilotTables.Count - 1
            doc.Sheets.getByIndex(i).DataPilotTables.getByIndex(j).refresh()
          Next j
        Next i
        doc.calculateAll()
      End If
      If Not IsNull(doc) Then
        store(0).Name = &quot;FilterName&quot; : store(0).Value = parts(2)
        doc.storeToURL(parts(1), store())
        doc.close(True)
      End If
      doc = Nothing
    End If
  Loop
  Close #f
  StarDesktop.terminate()
End Sub
</script:module>
`;

const TIMEOUT_MS = 300_000;

function soffice(profile, args) {
  const r = spawnSync(
    'soffice',
    [`-env:UserInstallation=${pathToFileURL(profile).href}`, '--headless', '--norestore', '--nologo', ...args],
    { encoding: 'utf8', timeout: TIMEOUT_MS, killSignal: 'SIGKILL' },
  );
  if (r.error) throw new Error(`soffice: ${r.error.message}`);
  return r;
}

// The suite replaces a new profile's macros with its presets when it first starts, so the
// profile is made first and the macro written into it afterwards.
function prepare(profile) {
  if (!existsSync(join(profile, 'user', 'registrymodifications.xcu'))) {
    mkdirSync(profile, { recursive: true });
    soffice(profile, ['--terminate_after_init']);
  }
  const library = join(profile, 'user', 'basic', 'Standard');
  mkdirSync(library, { recursive: true });
  writeFileSync(join(library, 'Module1.xba'), MACRO);
}

// jobs: [{ from, to, refresh }] paths; each output's filter follows from its extension, and with
// refresh the pivot tables are refreshed from their sources before it is stored.
// Writer may fail in the background after a document with comments is closed (it builds the
// comments' windows late, even headless): its documents go last, so that all is stored first.
export function convertAll(profile, workDir, jobs) {
  prepare(profile);
  jobs = [...jobs].sort((a, b) => Number(a.from.endsWith('.fodt')) - Number(b.from.endsWith('.fodt')));
  const list = join(workDir, 'jobs.txt');
  writeFileSync(
    list,
    jobs
      .map(({ from, to, refresh }) =>
        [pathToFileURL(from).href, pathToFileURL(to).href, FILTERS[to.split('.').pop()], ...(refresh ? ['refresh'] : [])].join('\t'),
      )
      .join('\n') + '\n',
  );
  const r = soffice(profile, [`macro:///Standard.Module1.Convert("${list}")`]);
  const missing = jobs.filter(({ to }) => !existsSync(to)).map(({ to }) => to);
  if (missing.length) throw new Error(`soffice wrote no ${missing.join(', ')} (status ${r.status}): ${r.stderr}`);
}
