// Prints a Palm database as read by the npm package palm-pdb, in the same
// form as read_pdb.pl. Usage: node read_pdb.js PALM_PDB_MODULE_DIR FILE
'use strict';
const fs = require('fs');
const { RawPdbDatabase, RawPrcDatabase } = require(process.argv[2]);

const bytes = fs.readFileSync(process.argv[3]);
const resource = (bytes.readUInt16BE(32) & 0x0001) !== 0;
const db = (resource ? RawPrcDatabase : RawPdbDatabase).from(bytes);
const h = db.header;
const palmSeconds = (timestamp) => Math.round(timestamp.value.getTime() / 1000) + 2082844800;
const hex = (block) => (block ? Buffer.from(block.value ?? block).toString('hex') : '');
const lines = [
  `name ${h.name}`,
  `type ${h.type} creator ${h.creator} version ${h.version} resource ${resource ? 1 : 0}`,
  `created ${palmSeconds(h.creationDate)} modified ${palmSeconds(h.modificationDate)}`,
  `appinfo ${hex(db.appInfo)}`,
  `sortinfo ${hex(db.sortInfo)}`,
];
for (const record of db.records) {
  const e = record.entry;
  if (resource) {
    lines.push(`resource ${e.type} ${e.resourceId} ${record.data.toString('hex')}`);
  } else {
    const a = e.attributes;
    const bits = (a.delete ? 0x80 : 0) | (a.dirty ? 0x40 : 0) | (a.busy ? 0x20 : 0) | (a.secret ? 0x10 : 0);
    lines.push(`record ${e.uniqueId} ${bits} ${a.category} ${record.data.toString('hex')}`);
  }
}
process.stdout.write(lines.join('\n') + '\n');
