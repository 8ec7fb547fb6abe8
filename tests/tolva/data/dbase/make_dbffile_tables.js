// Writes the tables of this folder that the npm package dbffile (1.13)
// makes: run with `npm install dbffile@1.13 && node make_dbffile_tables.js`.
const { DBFFile } = require('dbffile');
const fs = require('fs');

async function make(name, fileVersion, fields, records, encoding) {
  if (fs.existsSync(name)) fs.unlinkSync(name);
  const dbf = await DBFFile.create(name, fields, { fileVersion, encoding });
  if (records.length) await dbf.appendRecords(records);
}

(async () => {
  await make('iv.dbf', 0x8b, [
    { name: 'NAME', type: 'C', size: 10 },
    { name: 'PRICE', type: 'N', size: 8, decimalPlaces: 2 },
    { name: 'RATE', type: 'F', size: 10, decimalPlaces: 3 },
    { name: 'PAID', type: 'L', size: 1 },
    { name: 'DUE', type: 'D', size: 8 },
  ], [
    { NAME: 'Müller', PRICE: 3.5, RATE: -0.125, PAID: true, DUE: new Date('2024-02-01') },
    { NAME: 'Øre', PRICE: -12.25, RATE: 1000, PAID: false, DUE: new Date('1999-12-31') },
  ], 'latin1');
  await make('vfp.dbf', 0x30, [
    { name: 'NAME', type: 'C', size: 10 },
    { name: 'QTY', type: 'N', size: 6, decimalPlaces: 0 },
    { name: 'COST', type: 'Y', size: 8, decimalPlaces: 4 },
    { name: 'OK', type: 'L', size: 1 },
    { name: 'DAY', type: 'D', size: 8 },
    { name: 'STAMP', type: 'T', size: 8 },
    { name: 'RATIO', type: 'B', size: 8, decimalPlaces: 3 },
    { name: 'COUNT', type: 'I', size: 4 },
  ], [
    { NAME: 'alpha', QTY: 12, COST: 19.99, OK: true, DAY: new Date('2020-03-04'),
      STAMP: new Date('2020-03-04T05:06:07Z'), RATIO: 0.1, COUNT: -7 },
    { NAME: 'beta', QTY: -3, COST: -0.0001, OK: false, DAY: new Date('1900-01-01'),
      STAMP: new Date('1999-12-31T23:59:59Z'), RATIO: -1e20, COUNT: 2147483647 },
  ], 'latin1');
  await make('f3.dbf', 0x03, [
    { name: 'X', type: 'F', size: 10, decimalPlaces: 2 },
    { name: 'Y', type: 'N', size: 5, decimalPlaces: 0 },
  ], [{ X: 1.25, Y: 3 }, { X: -100.5, Y: 0 }], 'latin1');
  await make('empty.dbf', 0x03, [
    { name: 'FIRST', type: 'C', size: 4 },
    { name: 'SECOND', type: 'N', size: 4, decimalPlaces: 1 },
  ], [], 'latin1');
})();
