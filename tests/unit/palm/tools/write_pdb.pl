#!/usr/bin/perl
# Writes the sample databases with Palm::PDB: write_pdb.pl pdb|prc FILE.
use strict;
use warnings;
use Palm::PDB;
use Palm::Raw;

my ($kind, $file) = @ARGV;
my $pdb = Palm::Raw->new;
$pdb->{name} = "PerlWritten";
$pdb->{creator} = "PeRl";
$pdb->{version} = 3;
$pdb->{ctime} = 1000000000;
$pdb->{mtime} = 1000000100;
if ($kind eq "prc") {
  $pdb->{attributes}{resource} = 1;
  $pdb->{type} = "appl";
  push @{$pdb->{resources}}, { type => "tSTR", id => 1000, data => "hello" };
  push @{$pdb->{resources}}, { type => "code", id => 1, data => "\x01\x02\x00\x03" };
} else {
  $pdb->{type} = "DATA";
  $pdb->{appinfo} = "APPINFO!";
  $pdb->{records} = [
    { id => 0x10, category => 3, attributes => { dirty => 1 }, data => "alpha" },
    { id => 0x11, category => 0, attributes => {}, data => "x" },
    { id => 0x12, category => 15, attributes => { private => 1 }, data => "\x00\xff binary" },
  ];
}
$pdb->Write($file);
