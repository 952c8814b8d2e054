// Writes the sample databases with the npm package palm-pdb, the same content
// as write_pdb.pl but named "NodeWritten".
// Usage: node write_pdb.js PALM_PDB_MODULE_DIR pdb|prc FILE
'use strict';
const fs = require('fs');
const pdb = require(process.argv[2]);
const { DatabaseHdrType, RawPdbDatabase, RawPrcDatabase, RawPdbRecord, RawPrcRecord, RecordEntryType, RsrcEntryType,
        RecordAttrs, DatabaseTimestamp } = pdb;
const [kind, file] = process.argv.slice(3);

const stamp = (unixSeconds) => DatabaseTimestamp.of(new Date(unixSeconds * 1000));
const header = DatabaseHdrType.with({
  name: 'NodeWritten', creator: 'NoDe', version: 3, type: kind === 'prc' ? 'appl' : 'DATA',
  creationDate: stamp(1000000000), modificationDate: stamp(1000000100),
});
let db;
if (kind === 'prc') {
  header.attributes.resDB = true;
  const resource = (type, resourceId, data) =>
    RawPrcRecord.with({ entry: RsrcEntryType.with({ type, resourceId }), data: Buffer.from(data) });
  db = RawPrcDatabase.with({ header, records: [resource('tSTR', 1000, 'hello'), resource('code', 1, [1, 2, 0, 3])] });
} else {
  const record = (uniqueId, category, attrs, data) => {
    const attributes = RecordAttrs.with(attrs);
    attributes.category = category;
    return RawPdbRecord.with({ entry: RecordEntryType.with({ uniqueId, attributes }), data: Buffer.from(data) });
  };
  db = RawPdbDatabase.with({
    header,
    records: [record(0x10, 3, { dirty: true }, 'alpha'), record(0x11, 0, {}, 'x'),
              record(0x12, 15, { secret: true }, [0, 0xff, ...Buffer.from(' binary')])],
  });
}
fs.writeFileSync(file, db.serialize());
