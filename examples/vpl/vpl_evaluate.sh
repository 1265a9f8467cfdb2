#!/bin/bash
# vpl_evaluate.sh: el botón «Evaluar» de una actividad de Moodle VPL que
# corrige con maqueta el programa del alumno (en nemónicos) según una
# práctica. Va en «Ficheros para la ejecución» con la práctica, que se llama
# practica.ini; el alumno entrega programa.txt («Ficheros requeridos»).
#
# VPL ejecuta este guion con todos los ficheros en la carpeta de trabajo,
# borra después los «Ficheros para la ejecución» que no están en «Ficheros a
# mantener mientras se ejecuta» y ejecuta vpl_execution, sin pantalla. Por
# eso la práctica se copia aquí, antes de que VPL la borre, con un nombre
# que VPL no borra: la corrección la tiene aunque no se haya marcado para
# mantenerla.
#
# La nota (Grade :=>>) va de 0 a la nota máxima de la actividad, que VPL da
# en VPL_GRADEMAX (en vpl_environment.sh); sin ella, de 0 a 10.

PRACTICA=practica.ini
PROGRAMA=programa.txt

# shellcheck source=/dev/null
[ -f vpl_environment.sh ] && . ./vpl_environment.sh
# Sin programa.txt, el primer fichero entregado.
[ -f "$PROGRAMA" ] || PROGRAMA=${VPL_SUBFILE0:-$PROGRAMA}

rm -rf .maqueta
mkdir .maqueta
{
  echo '#!/bin/bash'
  printf 'export VPL_GRADEMAX=%q\n' "${VPL_GRADEMAX:-}"
  printf 'programa=%q\n' "$PROGRAMA"
  if cp -- "$PRACTICA" .maqueta/practica.ini 2>/dev/null; then
    cat <<'FIN'
if ! command -v maqueta >/dev/null; then
  echo 'Comment :=>>-No se ha podido corregir'
  echo 'Comment :=>> maqueta no está instalado en el servidor de ejecución de VPL'
  exit 0
fi
maqueta --corregir .maqueta/practica.ini "$programa" --formato vpl
# VPL toma la nota de lo escrito; otro estado que 0 solo añadiría la línea
# «Jail: program terminated normally with exit code 1».
exit 0
FIN
  else
    printf 'echo %q\n' 'Comment :=>>-No se ha podido corregir' \
      "Comment :=>> falta la práctica «$PRACTICA» en «Ficheros para la ejecución»"
    echo 'exit 0'
  fi
} > vpl_execution
chmod +x vpl_execution
