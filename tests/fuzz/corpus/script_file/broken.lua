function (
--8<--
a..b
