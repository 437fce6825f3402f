# Lists the classes of Qt's headers that carry Q_OBJECT or Q_GADGET, as declarations moc reads
# before a header of ours (cmake/moc-lean.sh.in): what moc would otherwise learn by reading all of
# Qt's headers for every header of ours.
FNR == 1 { name = "" }
/^[ \t]*(class|struct)[ \t]/ && !/;[ \t]*$/ {
    name = ""
    for (i = 2; i <= NF; i++) {
        word = $i
        sub(/[:{].*/, "", word)
        if (word ~ /^Q_[A-Z_]*EXPORT$/ || word ~ /^Q_DECL_/) continue
        if (word ~ /^Q[A-Za-z0-9_]*$/) name = word
        break
    }
    next
}
name != "" && /^[ \t]*Q_OBJECT([ \t]|$)/ { print "class " name " { Q_OBJECT };"; name = "" }
name != "" && /^[ \t]*Q_GADGET([ \t]|$)/ { print "class " name " { Q_GADGET };"; name = "" }
