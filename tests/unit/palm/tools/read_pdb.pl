#!/usr/bin/perl
# Prints a Palm database as read by Palm::PDB, one fact a line, in the same
# form as read_pdb.js, so the test compares both with what it wrote.
use strict;
use warnings;
use Palm::PDB;
use Palm::Raw;

Palm::PDB::RegisterPRCHandlers("Palm::Raw", "");

my $pdb = Palm::PDB->new;
$pdb->Load($ARGV[0]);
my $resource = $pdb->{attributes}{resource} ? 1 : 0;
print "name $pdb->{name}\n";
printf "type %s creator %s version %d resource %d\n", $pdb->{type}, $pdb->{creator}, $pdb->{version}, $resource;
printf "created %u modified %u\n", $pdb->{ctime} + 2082844800, $pdb->{mtime} + 2082844800;
printf "appinfo %s\n", unpack("H*", $pdb->{appinfo} // "");
printf "sortinfo %s\n", unpack("H*", $pdb->{sort} // "");
if ($resource) {
  for my $r (@{$pdb->{resources}}) {
    printf "resource %s %d %s\n", $r->{type}, $r->{id}, unpack("H*", $r->{data});
  }
} else {
  for my $r (@{$pdb->{records}}) {
    my $a = $r->{attributes};
    my $bits = ($a->{expunged} ? 0x80 : 0) | ($a->{dirty} ? 0x40 : 0) | ($a->{deleted} ? 0x20 : 0) |
               ($a->{private} ? 0x10 : 0);
    printf "record %d %d %d %s\n", $r->{id}, $bits, $r->{category}, unpack("H*", $r->{data});
  }
}
