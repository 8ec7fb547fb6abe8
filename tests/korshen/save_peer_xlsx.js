// Lists the cells of a worksheet file as the npm package xlsx (SheetJS)
// reads them: "A1 n 2" for a number, "A2 s text" for a text, and for a
// formula its value and the formula after "=".
const XLSX = require('xlsx');
const book = XLSX.readFile(process.argv[2]);
const sheet = book.Sheets[book.SheetNames[0]];
for (const name of Object.keys(sheet)) {
  if (name[0] === '!') continue;
  const cell = sheet[name];
  console.log(`${name} ${cell.t} ${cell.v}` + (cell.f ? ` =${cell.f}` : ''));
}
