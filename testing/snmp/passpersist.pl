#!/usr/bin/perl
# The printer's objects for the private test agent (snmpd's pass_persist protocol).
# The state folder holds one file per object, named by its dotted identifier, with the type on
# the first line and the value on the second (octet strings as hex pairs); the folder
# "filelist" holds the file headers that successive reads of the file-list object hand out in
# turn, restarting whenever "filelist.gen" changes.
use strict;
use warnings;

my $dir = shift @ARGV or die "usage: passpersist.pl STATE-FOLDER\n";
my $fileListOid = '.1.3.6.1.4.1.7093.3.3.9.1.6.5.0';
my ($generation, $next) = ('', 0);
$| = 1;

sub slurp {
    my ($path) = @_;
    open(my $fh, '<', $path) or return undef;
    local $/;
    my $text = <$fh>;
    close $fh;
    return $text;
}

sub answer {
    my ($oid) = @_;
    if ($oid eq $fileListOid) {
        my $gen = slurp("$dir/filelist.gen") // '';
        if ($gen ne $generation) { ($generation, $next) = ($gen, 0); }
        opendir(my $dh, "$dir/filelist") or return undef;
        my @files = sort grep { /^\d+$/ } readdir $dh;
        closedir $dh;
        return undef unless @files;
        my $text = slurp("$dir/filelist/" . $files[$next % @files]);
        $next++;
        return $text;
    }
    (my $name = $oid) =~ s/^\.//;
    return undef unless $name =~ /^[0-9.]+$/;
    return slurp("$dir/$name");
}

while (my $line = <STDIN>) {
    chomp $line;
    if ($line eq 'PING') {
        print "PONG\n";
    } elsif ($line eq 'get') {
        chomp(my $oid = <STDIN> // '');
        my $text = answer($oid);
        my ($type, $value) = split /\n/, ($text // ''), 3;
        if (defined $type && $type =~ /^\w+$/) {
            $value //= '';
            print "$oid\n$type\n$value\n";
        } else {
            print "NONE\n";
        }
    } elsif ($line eq 'getnext') {
        <STDIN>;
        print "NONE\n";
    } elsif ($line eq 'set') {
        <STDIN>;
        <STDIN>;
        print "not-writable\n";
    }
}
